/*
 * Drives the real dialog through its presenter and looks its widgets up by object name, so
 * renaming one of them breaks these tests. Each test presents a prompt, inspects the current
 * dialog and ends it by a click, a close or a dismissal. The answers are collected in a vector, so
 * that a missing or second answer shows as well as a wrong one.
 */
#include "platform/packages/download_prompt_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>

#include "bus_fixture.h"

namespace tolvane {
namespace {

// The presenter is a member, so it is built before SetUp() runs and possibly before the
// application object exists; its constructor must therefore create no widgets.
class DownloadPromptDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { test_support::ensureApplication(); }

    DownloadPrompt prompt{"es", "en", "Spanish", "English", {}};
    DialogDownloadPromptPresenter presenter;
};

TEST_F(DownloadPromptDialogTest, NamesBothLanguagesAndAnswersWithTheButtonClicked) {
    // Both rounds use the same presenter, so this also shows that it can present again after an
    // answer.
    for (bool download : {true, false}) {
        std::vector<bool> answers;
        presenter.present(prompt, [&](bool answer) { answers.push_back(answer); });
        auto* dialog = presenter.currentDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("downloadPromptMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().contains(QStringLiteral("Spanish")));
        EXPECT_TRUE(message->text().contains(QStringLiteral("English")));
        auto* button = dialog->findChild<QPushButton*>(
            download ? QStringLiteral("downloadPromptDownloadButton")
                     : QStringLiteral("downloadPromptCancelButton"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), download ? QStringLiteral("Download") : QStringLiteral("Cancel"));
        button->click();
        // Equal to a vector of one element: the click gave the right answer, and gave it once.
        EXPECT_EQ(answers, std::vector<bool>{download});
        // Checked without running the event loop: the presenter has let go of the dialog by the
        // time the click returns.
        EXPECT_EQ(presenter.currentDialog(), nullptr);
    }
}

// A title bar cuts a title that does not fit: the dialog is wide enough for its title beside the
// window manager's buttons, and says it inside as well.
TEST_F(DownloadPromptDialogTest, TheTitleIsNeverCut) {
    presenter.present(prompt, [](bool) {});
    auto* dialog = presenter.currentDialog();
    ASSERT_NE(dialog, nullptr);
    const QString title = dialog->windowTitle();
    EXPECT_EQ(title, QStringLiteral("Download Languages"));
    // The font Qt holds for title bars, which can differ from the dialog's own.
    const QFontMetrics titleBar(QApplication::font("QMdiSubWindowTitleBar"));
    // 160 pixels are kept for the buttons: a title 150 wide needs a dialog of at least 310.
    EXPECT_GE(dialog->width(), titleBar.horizontalAdvance(title) + 160);
    auto* heading = dialog->findChild<QLabel*>(QStringLiteral("downloadPromptTitle"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), title);
    // Measured in the label's own font, as the heading need not share the title bar's.
    EXPECT_GE(heading->width(), heading->fontMetrics().horizontalAdvance(title));
    presenter.dismiss();
}

// Asked from a window (the one the user acted in), the prompt belongs to it and opens centred
// over it, not in the middle of the screen.
TEST_F(DownloadPromptDialogTest, OpensCentredOverTheWindowThatAsked) {
    QMainWindow window;
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    // Placed near the corner: the window's centre lies 249 right of and 179 below the corner of
    // the screen area.
    window.setGeometry(area.left() + 20, area.top() + 30, 460, 300);
    window.show();
    window.activateWindow();
    // Set by hand, so that the test does not depend on a window manager to activate the window.
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &window);
    // Guards the test itself: if the two centres were close, a dialog centred on the screen would
    // pass too.
    ASSERT_GT((window.geometry().center() - area.center()).manhattanLength(), 100);

    presenter.present(prompt, [](bool) {});
    auto* dialog = presenter.currentDialog();
    ASSERT_NE(dialog, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    const QPoint offset = dialog->frameGeometry().center() - window.frameGeometry().center();
    // The horizontal and vertical distances are added, so an offset of (1, -2) counts as 3 and
    // passes; the slack allows for rounding.
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    presenter.dismiss();
}

TEST_F(DownloadPromptDialogTest, ClosingIsCancelAndDismissingAnswersNothing) {
    std::vector<bool> answers;
    presenter.present(prompt, [&](bool answer) { answers.push_back(answer); });
    presenter.currentDialog()->close();
    EXPECT_EQ(answers, std::vector<bool>{false});

    answers.clear();
    presenter.present(prompt, [&](bool answer) { answers.push_back(answer); });
    // A QPointer turns null when its object is deleted, which a plain pointer could not show.
    QPointer<DownloadPromptDialog> dialog = presenter.currentDialog();
    presenter.dismiss();
    // Deferred deletions are not carried out by processEvents(), so they are delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(dialog.isNull());
}

}  // namespace
}  // namespace tolvane
