// The message pane's header as the reader sees it (offscreen): the sender beside the date, and
// the subject, at the pane's narrowest width and at usual ones.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "mail_client/elided_label.h"
#include "mail_client/mail_message.h"
#include "mail_client/message_layer.h"
#include "mail_client/message_view.h"

namespace tolvane {
namespace {

using namespace mail_client;

const QString kEllipsis(QChar(0x2026));
const QString kSender = QStringLiteral("Maria Gonzalez <maria@example.com>");
// The pane's narrowest width, and widths it has in a window of usual sizes.
const int kPaneWidths[] = {360, 480, 660, 1000};

// A Date header no reader of dates understands, `length` characters long.
QString unreadableDate(int length) {
    return QStringLiteral("sometime after the meeting, when the rain stopped (local) ")
        .repeated(30)
        .left(length)
        .trimmed();
}

MailMessage message(const QString& from, const QString& date, const QString& subject) {
    return MailMessage::parseHeader(QStringLiteral("From: %1\r\nDate: %2\r\nSubject: %3\r\n\r\n")
                                        .arg(from, date, subject)
                                        .toUtf8());
}

// The whole text a tooltip shows.
QString tipText(const QString& tip) {
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

class MessageHeaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // The pane `width` wide showing the header of `shown`, laid out.
    MessageLayer* showAt(const MailMessage& shown, int width, int height = 600) {
        view.resize(width, height);
        MessageLayer* layer = view.shownLayer();
        layer->showOnlyHeader(shown);
        QApplication::processEvents();
        QApplication::processEvents();
        return layer;
    }

    MessageView view;
};

// However long the date, read or shown as written, the sender stands whole beside it wherever the
// pane holds the sender whole: the date is shortened first, and it takes the room the sender
// leaves.
TEST_F(MessageHeaderTest, TheDateGivesWayToTheSender) {
    struct Case {
        const char* what;
        QString date;
    };
    const Case cases[] = {
        {"readable", "Mon, 14 Dec 2026 09:00:00 +0100"},
        {"unreadable, 80", unreadableDate(80)},
        {"unreadable, 160", unreadableDate(160)},
        {"unreadable, 1000", unreadableDate(1000)},
    };
    for (const Case& c : cases) {
        for (const int width : kPaneWidths) {
            const std::string where = std::string(c.what) + " at " + std::to_string(width);
            MessageLayer* layer = showAt(message(kSender, c.date, "Hello"), width);
            ElidedLabel* from = layer->from();
            ElidedLabel* date = layer->date();
            ASSERT_EQ(view.width(), width) << where;
            // The pane's narrowest width holds this sender with room to spare.
            const int line = layer->contentsRect().width() - 24;  // the layer's side margins
            ASSERT_LT(from->fontMetrics().horizontalAdvance(kSender), line * 3 / 4) << where;

            EXPECT_EQ(from->text(), kSender) << where << ": " << from->text().toStdString();
            EXPECT_TRUE(from->toolTip().isEmpty()) << where;
            // The date whole, or its start and an ellipsis with the whole of it in the tooltip.
            const QString whole = date->fullText();
            const bool cut = date->text() != whole;
            EXPECT_FALSE(date->text().isEmpty()) << where;
            if (cut) {
                EXPECT_TRUE(date->text().endsWith(kEllipsis)) << where;
                EXPECT_TRUE(whole.startsWith(date->text().chopped(1)))
                    << where << ": " << date->text().toStdString();
                EXPECT_EQ(tipText(date->toolTip()), whole) << where;
            }
            if (c.date.size() >= 80) {
                EXPECT_EQ(whole, c.date) << where;
            }
            // Side by side, each within the pane and its text within its place.
            EXPECT_LE(from->geometry().right(), date->geometry().left()) << where;
            EXPECT_GE(from->geometry().left(), 0) << where;
            EXPECT_LE(date->geometry().right(), layer->width()) << where;
            for (const QLabel* label : {static_cast<QLabel*>(from), static_cast<QLabel*>(date)}) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                    << where;
            }
            // A shortened date takes all the room the sender leaves it.
            if (date->text().endsWith(kEllipsis)) {
                EXPECT_LE(from->width(), from->sizeHint().width()) << where;
            }
        }
    }
}

// A sender wider than the line is shortened, never hidden: the date gives way first, down to a few
// letters.
TEST_F(MessageHeaderTest, ASenderWiderThanThePaneIsShortenedNeverHidden) {
    const QString sender = QStringLiteral(
        "Maria Guadalupe Gonzalez de la Fuente y Hernandez, Departamento de Traduccion "
        "<maria.guadalupe.gonzalez@departamento-de-traduccion.example.org>");
    for (const QString& written :
         {QStringLiteral("Mon, 14 Dec 2026 09:00:00 +0100"), unreadableDate(160)}) {
        for (const int width : kPaneWidths) {
            const std::string where =
                written.left(20).toStdString() + "… at " + std::to_string(width);
            MessageLayer* layer = showAt(message(sender, written, "Hello"), width);
            ElidedLabel* from = layer->from();
            ElidedLabel* date = layer->date();
            ASSERT_TRUE(from->text().endsWith(kEllipsis)) << where;
            EXPECT_TRUE(from->text().startsWith("Maria Guadalupe")) << where;
            EXPECT_EQ(tipText(from->toolTip()), sender) << where;
            // The date down to a few letters and the ellipsis.
            EXPECT_TRUE(date->text().endsWith(kEllipsis)) << where;
            EXPECT_GE(date->text().size(), 3) << where << ": " << date->text().toStdString();
            EXPECT_LE(date->text().size(), 8) << where << ": " << date->text().toStdString();
            EXPECT_GT(from->width(), 2 * date->width()) << where;
            EXPECT_LE(from->geometry().right(), date->geometry().left()) << where;
            EXPECT_LE(from->fontMetrics().horizontalAdvance(from->text()), from->width()) << where;
        }
    }
}

// A subject of any length takes at most three lines; cut, it ends in an ellipsis and is whole in
// its tooltip.
TEST_F(MessageHeaderTest, TheSubjectIsBoundedToThreeLinesAndWholeInItsTooltip) {
    const QString words =
        QStringLiteral("Minutes of the meeting on the translation of the quarterly report ")
            .repeated(6)
            .trimmed();
    const QString oneWord = QStringLiteral("Subject-without-spaces-").repeated(20);
    struct Case {
        const char* what;
        QString subject;
        bool cut;
    };
    const Case cases[] = {
        {"short", "Quarterly report", false},
        {"hundreds of characters of words", words, true},
        {"one word hundreds of characters long", oneWord, true},
        {"a megabyte", QStringLiteral("lorem ipsum dolor ").repeated(60'000), true},
    };
    for (const Case& c : cases) {
        for (const int width : kPaneWidths) {
            const std::string where = std::string(c.what) + " at " + std::to_string(width);
            MessageLayer* layer =
                showAt(message(kSender, "Mon, 14 Dec 2026 09:00:00 +0100", c.subject), width);
            QLabel* subject = layer->subject();
            const int lineHeight = subject->fontMetrics().lineSpacing();
            EXPECT_LE(subject->height(), 3 * lineHeight + lineHeight / 2) << where;
            EXPECT_GE(subject->height(), lineHeight) << where;
            // What the label needs for the text it shows is what it has: nothing is clipped.
            EXPECT_LE(subject->QLabel::sizeHint().height(), subject->height()) << where;
            EXPECT_LE(subject->geometry().right(), layer->width()) << where;
            EXPECT_EQ(subject->text().endsWith(kEllipsis), c.cut)
                << where << ": " << subject->text().toStdString();
            if (!c.cut) {
                EXPECT_EQ(subject->text(), c.subject) << where;
                EXPECT_TRUE(subject->toolTip().isEmpty()) << where;
                continue;
            }
            const QString tip = tipText(subject->toolTip());
            if (c.subject.size() < 4000) {
                EXPECT_EQ(tip, c.subject) << where;
            } else {
                EXPECT_TRUE(c.subject.startsWith(tip.chopped(1))) << where;
            }
            for (const QString& shown : subject->text().split(QLatin1Char('\n'))) {
                EXPECT_LE(subject->fontMetrics().horizontalAdvance(shown),
                          subject->contentsRect().width())
                    << where << ": " << shown.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace tolvane
