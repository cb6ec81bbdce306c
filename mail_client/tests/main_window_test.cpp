// The window with the test extension loaded through dlopen, as a user would see it (offscreen).
#include <dlfcn.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include "mail_client/banner_view.h"
#include "mail_client/elided_label.h"
#include "mail_client/extension_controller.h"
#include "mail_client/extension_popover.h"
#include "mail_client/mail_client_paths.h"
#include "mail_client/main_window.h"
#include "mail_client/message_layer.h"
#include "mail_client/message_view.h"
#include "mail_client/message_web_view.h"
#include "mail_client/settings_dialog.h"
#include "mail_client/shown_header.h"
#include "mail_client/testing/engine_wait.h"
#include "mail_client/testing/page_probe.h"
#include "platform/appkit/testing/layout_check.h"
#include "platform/appkit/testing/wheel.h"
#include "platform/appkit/wheel_policy.h"
#include "platform/foundation/testing/file_contents.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

using namespace mail_client;
using mail_client::testing::waitUntil;

const QString kFakeIdentifier = QStringLiteral("Fake.app/FakeExtension.appex");

int fakeCounter(const char* name) {
    void* module = dlopen(TOLVANE_FAKE_EXTENSION, RTLD_NOW | RTLD_NOLOAD);
    if (!module) return -1;
    auto function = reinterpret_cast<int (*)()>(dlsym(module, name));
    int value = function ? function() : -1;
    dlclose(module);  // drops only the reference taken here
    return value;
}

void writeMessage(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

ExtensionPopover* openPopover() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* popover = qobject_cast<ExtensionPopover*>(widget);
            popover && popover->isVisible()) {
            return popover;
        }
    }
    return nullptr;
}

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        box = QString::fromStdString((home.root() / "box").string());
        QDir().mkpath(box);
        writeMessage(box + "/1-plain.eml",
                     "From: Ana <ana@example.org>\r\nSubject: Hola\r\n"
                     "Date: Mon, 14 Dec 2026 09:00:00 +0100\r\n"
                     "Content-Type: text/plain; charset=utf-8\r\n\r\nbuenos dias\r\n");
        writeMessage(box + "/2-skip.eml",
                     "From: Bo <bo@example.org>\r\nSubject: Left alone\r\n"
                     "Date: Sun, 13 Dec 2026 09:00:00 +0100\r\n"
                     "X-Fake-Extension: no-answer\r\n\r\nkeep me lower\r\n");
        controller = std::make_unique<ExtensionController>(QStringList{TOLVANE_FAKE_APPLICATIONS},
                                                           MailClientPaths::settingsFile());
        window = std::make_unique<MainWindow>(controller.get(), box);
        window->show();
        waitForMailbox();
    }

    // Waits until the list holds every message of the mailbox.
    void waitForMailbox() {
        QSignalSpy read(window.get(), &MainWindow::mailboxRead);
        ASSERT_TRUE(!window->isReadingMailbox() || read.wait(30000));
    }

    void TearDown() override {
        while (ExtensionPopover* popover = openPopover()) popover->close();
        QApplication::processEvents();
    }

    // Selects the message whose subject is `subject` and waits until it is on screen.
    void show(const QString& subject) {
        QSignalSpy presented(window.get(), &MainWindow::messagePresented);
        QTreeWidget* list = window->messageList();
        window->messageList()->setCurrentItem(nullptr);
        presented.clear();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(1) == subject)
                list->setCurrentItem(list->topLevelItem(i));
        }
        ASSERT_TRUE(presented.count() > 0 || presented.wait(10000)) << subject.toStdString();
        // The body's page is in, under its header.
        ASSERT_TRUE(waitUntil([&] { return !window->messageView()->isWaitingForBody(); }, 30000))
            << subject.toStdString();
    }

    // The layout faults of the message on screen once its body has drawn its page: until then the
    // blank lies over the body on purpose, and on a busy machine the page may still be painting
    // when the test gets here.
    std::vector<std::string> shownLayoutFaults() const {
        MessageView* view = window->messageView();
        EXPECT_TRUE(waitUntil([&] { return !view->shownLayer()->isBodyBlank(); }, 30000));
        return test_support::layoutFaults(*view->shownLayer());
    }

    QString body() const { return window->messageView()->body()->message().body; }
    QLabel* bannerTitle() const {
        return window->messageView()->banner()->findChild<QLabel*>("bannerTitle");
    }
    QPushButton* bannerButton() const {
        return window->messageView()->banner()->findChild<QPushButton*>("bannerButton");
    }

    void tick(bool on) {
        QString error;
        ASSERT_TRUE(controller->setEnabled(kFakeIdentifier, on, &error)) << error.toStdString();
    }

    test_support::TemporaryHome home;
    QString box;
    std::unique_ptr<ExtensionController> controller;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, WithTheExtensionUntickedAMessageShowsAsItArrived) {
    const int decodes = fakeCounter("fake_extension_decodes");
    show("Hola");
    EXPECT_EQ(body().trimmed(), "buenos dias");
    EXPECT_FALSE(window->messageView()->banner()->isVisible());
    EXPECT_FALSE(window->messageView()->extensionIcon()->isVisible());
    EXPECT_EQ(fakeCounter("fake_extension_decodes"), decodes);  // -1 before any load: equal too
}

TEST_F(MainWindowTest, TheAnswerAndItsBannerAreShownAndDecodingNeverRunsOnTheInterfaceThread) {
    tick(true);
    show("Hola");
    EXPECT_EQ(body().trimmed(), "BUENOS DIAS");
    ASSERT_TRUE(window->messageView()->banner()->isVisible());
    EXPECT_TRUE(bannerTitle()->text().startsWith("Upper-cased by Fake"));
    EXPECT_TRUE(bannerButton()->isVisible());
    EXPECT_EQ(bannerButton()->text(), "Options");
    EXPECT_FALSE(
        window->messageView()->banner()->findChild<QToolButton*>("bannerCloseButton")->isVisible());
    EXPECT_TRUE(window->messageView()->extensionIcon()->isVisible());
    EXPECT_GT(fakeCounter("fake_extension_decodes"), 0);
    EXPECT_EQ(fakeCounter("fake_extension_decodes_on_interface_thread"), 0);

    // No answer: the message as it arrived, without banner or icon.
    show("Left alone");
    EXPECT_EQ(body().trimmed(), "keep me lower");
    EXPECT_FALSE(window->messageView()->banner()->isVisible());
    EXPECT_FALSE(window->messageView()->extensionIcon()->isVisible());
}

TEST_F(MainWindowTest, TheHeaderIconShowsTheContextViewAtItsPreferredSize) {
    tick(true);
    show("Hola");
    QTest::mouseClick(window->messageView()->extensionIcon(), Qt::LeftButton);
    ExtensionPopover* popover = openPopover();
    ASSERT_NE(popover, nullptr);
    auto* label = popover->findChild<QLabel*>("fakeContextLabel");
    ASSERT_NE(label, nullptr);
    // The record the decode attached comes back unchanged.
    EXPECT_TRUE(label->text().contains(R"("plan":"fake")")) << label->text().toStdString();
    EXPECT_EQ(popover->controller()->size(), QSize(320, 140));
}

// A popover left open while its message is decoded again is handed the new decode's record.
TEST_F(MainWindowTest, AnOpenPopoverIsToldTheRecordOfItsMessagesReload) {
    tick(true);
    show("Hola");
    QTest::mouseClick(window->messageView()->extensionIcon(), Qt::LeftButton);
    ExtensionPopover* popover = openPopover();
    ASSERT_NE(popover, nullptr);
    auto* label = popover->findChild<QLabel*>("fakeContextLabel");
    ASSERT_NE(label, nullptr);
    const QString opened = label->text();
    const QString latest =
        QStringLiteral("\"decode\":%1}").arg(fakeCounter("fake_extension_decodes"));
    EXPECT_TRUE(opened.contains(latest)) << opened.toStdString();

    bool reloaded = false;
    controller->reloadVisibleMessages([&](std::optional<mailkit::MailKitError> error) {
        EXPECT_FALSE(error);
        reloaded = true;
    });
    ASSERT_TRUE(waitUntil([&] { return reloaded; }, 10000));
    EXPECT_EQ(openPopover(), popover);
    const QString again =
        QStringLiteral("\"decode\":%1}").arg(fakeCounter("fake_extension_decodes"));
    EXPECT_NE(again, latest);
    EXPECT_TRUE(label->text().contains(again)) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(R"("plan":"fake")"));

    // Another message shown meanwhile is not the popover's.
    const QString extra = QString::fromStdString((home.root() / "extra.eml").string());
    writeMessage(extra, "Subject: Opened\r\n\r\nfrom the command line\r\n");
    QSignalSpy presented(window.get(), &MainWindow::messagePresented);
    ASSERT_EQ(window->openFiles({extra}), 1);
    ASSERT_TRUE(presented.wait(10000));
    if (openPopover() == popover) {
        EXPECT_TRUE(label->text().contains(again));
    }
}

TEST_F(MainWindowTest, TheHeaderIconsPopoverClosesOnAClickIntoTheListWhichSelectsTheRowClicked) {
    tick(true);
    show("Hola");
    QTest::mouseClick(window->messageView()->extensionIcon(), Qt::LeftButton);
    QPointer<ExtensionPopover> popover = openPopover();
    ASSERT_TRUE(popover);
    EXPECT_NE(popover->windowType(), Qt::Popup);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == popover; }));

    QSignalSpy presented(window.get(), &MainWindow::messagePresented);
    QTreeWidget* list = window->messageList();
    QTreeWidgetItem* other = list->findItems(QStringLiteral("Left alone"), Qt::MatchExactly, 1)[0];
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(other).center());
    EXPECT_TRUE(waitUntil([&] { return popover.isNull(); }, 2000));
    EXPECT_EQ(list->currentItem(), other);
    ASSERT_TRUE(presented.count() > 0 || presented.wait(10000));
    EXPECT_EQ(body().trimmed(), "keep me lower");
}

TEST_F(MainWindowTest, TheBannerButtonShowsTheReturnedViewAndAReloadDecodesTheMessageAgain) {
    tick(true);
    show("Hola");
    const int reloads = std::max(0, fakeCounter("fake_extension_reloads_completed"));
    const QString before = bannerTitle()->text();
    QSignalSpy presented(window.get(), &MainWindow::messagePresented);
    QTest::mouseClick(bannerButton(), Qt::LeftButton);
    // The fake answers from another thread, then asks for a reload of the visible messages.
    ASSERT_TRUE(waitUntil([] { return openPopover() != nullptr; }, 10000));
    auto* label = openPopover()->findChild<QLabel*>("fakeOptionsLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith("Options for {"));
    EXPECT_EQ(openPopover()->controller()->size(), QSize(360, 220));
    ASSERT_TRUE(waitUntil(
        [&] { return fakeCounter("fake_extension_reloads_completed") == reloads + 1; }, 10000));
    EXPECT_TRUE(presented.count() >= 1 || presented.wait(10000));
    // The banner was decoded again after the reload had begun.
    ASSERT_TRUE(waitUntil([&] { return bannerTitle()->text() != before; }, 10000));
}

TEST_F(MainWindowTest, TickingTheExtensionInSettingsDecodesWhatIsOnScreen) {
    show("Hola");
    EXPECT_EQ(body().trimmed(), "buenos dias");
    SettingsDialog* settings = window->openSettings();
    auto* box = settings->findChild<QCheckBox*>("extension:" + kFakeIdentifier);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    QSignalSpy presented(window.get(), &MainWindow::messagePresented);
    box->click();
    ASSERT_TRUE(presented.wait(10000));
    EXPECT_EQ(body().trimmed(), "BUENOS DIAS");
    EXPECT_TRUE(controller->isEnabled(kFakeIdentifier));
    box->click();
    ASSERT_TRUE(presented.count() > 1 || presented.wait(10000));
    EXPECT_EQ(body().trimmed(), "buenos dias");
    EXPECT_FALSE(window->messageView()->banner()->isVisible());
}

// A big mailbox: the window is there at once and the list fills as the mailbox is read, off the
// interface thread. Meanwhile the list takes keys, the extension decodes what is shown, and a file
// opened on its own comes first, the mailbox's messages below it in the list's order.
TEST_F(MainWindowTest, ABigMailboxFillsTheListWhileTheWindowWorks) {
    constexpr int kMessages = 5000;
    const QString big = QString::fromStdString((home.root() / "big").string());
    QDir().mkpath(big);
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < kMessages; ++i) {
        writeMessage(big + QStringLiteral("/%1.eml").arg(i, 5, 10, QLatin1Char('0')),
                     QStringLiteral("From: Sender %1 <s%1@example.org>\r\nSubject: Message %1\r\n"
                                    "Date: %2\r\n\r\nbody %1\r\n")
                         .arg(i)
                         .arg(start.addSecs(60 * i).toString(Qt::RFC2822Date))
                         .toUtf8());
    }
    tick(true);
    window = std::make_unique<MainWindow>(controller.get(), big);
    QSignalSpy read(window.get(), &MainWindow::mailboxRead);
    QTreeWidget* list = window->messageList();
    EXPECT_TRUE(window->isReadingMailbox());
    EXPECT_LT(list->topLevelItemCount(), kMessages);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    ASSERT_TRUE(waitUntil([&] { return list->topLevelItemCount() > 0; }, 10000));
    QSignalSpy presented(window.get(), &MainWindow::messagePresented);
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_TRUE(waitUntil(
        [&] { return presented.count() > 0 && body().startsWith(QStringLiteral("BODY ")); },
        10000));
    EXPECT_EQ(list->currentItem()->text(1).mid(8), body().trimmed().mid(5));

    const QString extra = QString::fromStdString((home.root() / "extra.eml").string());
    writeMessage(extra, "Subject: Opened\r\n\r\nfrom the command line\r\n");
    EXPECT_EQ(window->openFiles({extra}), 1);
    ASSERT_TRUE(waitUntil([&] { return body().trimmed() == "FROM THE COMMAND LINE"; }, 10000));

    ASSERT_TRUE(read.count() > 0 || read.wait(60000));
    EXPECT_FALSE(window->isReadingMailbox());
    ASSERT_EQ(list->topLevelItemCount(), kMessages + 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Opened");
    for (int row = 1; row <= kMessages; ++row) {
        ASSERT_EQ(list->topLevelItem(row)->text(1),
                  QStringLiteral("Message %1").arg(kMessages - row))
            << "row " << row;
    }
}

// Stepping through the list faster than the engine draws, as a reader holding the Down key does:
// the header of one message never stands over the page of another. Until the page of the message
// the header names is in, the pane shows the message before; then it shows that page.
TEST_F(MainWindowTest, TheHeaderNeverStandsOverTheBodyOfAnotherMessage) {
    constexpr int kSteps = 8;
    for (int i = 0; i < kSteps; ++i) {
        writeMessage(box + QStringLiteral("/step-%1.eml").arg(i),
                     QStringLiteral("From: Sender %1 <s%1@example.org>\r\nSubject: Step %1\r\n"
                                    "Date: Thu, 10 Dec 2026 09:%2:00 +0100\r\n\r\n"
                                    "body of step %1\r\n")
                         .arg(i)
                         .arg(10 + i)
                         .toUtf8());
    }
    window->reloadMailbox();
    waitForMailbox();
    MessageView* view = window->messageView();
    auto pageText = [&](MessageLayer* layer) {
        return mail_client::testing::evaluate(*layer->body(),
                                              "document.body ? document.body.innerText : ''")
            .toString();
    };
    QTreeWidget* list = window->messageList();
    for (const bool ticked : {false, true}) {
        tick(ticked);
        for (int i = 0; i < kSteps; ++i) {
            list->setCurrentItem(
                list->findItems(QStringLiteral("Step %1").arg(i), Qt::MatchExactly, 1)[0]);
            for (int turn = 0; turn < 3; ++turn) {
                // What the reader sees: the layer on top, its body unless a blank hides it.
                MessageLayer* layer = view->shownLayer();
                if (!layer->isBodyBlank()) {
                    const QString header = layer->subject()->text();
                    const QString text = pageText(layer);
                    // Asked while the engine went on: only an answer about the same sight counts.
                    if (!text.isNull() && view->shownLayer() == layer && !layer->isBodyBlank() &&
                        layer->subject()->text() == header) {
                        EXPECT_TRUE(
                            text.trimmed().isEmpty() ||
                            text.contains("body of " + header.toLower(), Qt::CaseInsensitive))
                            << "extension " << ticked << ": header " << header.toStdString()
                            << " over the page " << text.toStdString();
                    }
                }
                QCoreApplication::processEvents();
            }
        }
        // Once the engine has caught up, the body is there under its own header.
        const QString last = QStringLiteral("Step %1").arg(kSteps - 1);
        EXPECT_TRUE(waitUntil(
            [&] {
                MessageLayer* layer = view->shownLayer();
                return !view->isWaitingForBody() && layer->subject()->text() == last &&
                       pageText(layer).contains("body of " + last.toLower(), Qt::CaseInsensitive);
            },
            30000))
            << "extension " << ticked << ": " << pageText(view->shownLayer()).toStdString()
            << " waiting " << view->isWaitingForBody() << " under "
            << view->shownLayer()->subject()->text().toStdString();
    }
}

// The pixels of the message pane as the reader sees them, the engine's drawing included: the pane
// is painted, in this one call, from what each part holds now (the engine's surface paints the
// frame it last drew), so that they agree with the header's labels and the blank as they are
// now. (A repaint of the window may be put off to the next frame, the window's picture then
// older than the labels.)
QImage paneOnScreen(MessageView* view) {
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Red pixels of every third row and column: the red paragraph leaves hundreds.
int redPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); y += 3) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 3) {
            if (qRed(line[x]) > 170 && qGreen(line[x]) < 90 && qBlue(line[x]) < 90) ++count;
        }
    }
    return count;
}

// Whatever the sender's HTML leaves open or forbids, the body shows what a browser draws of it:
// here the red paragraph before the construct, under the message's own header.
TEST_F(MainWindowTest, EveryBodyIsShownWhateverItsHtmlLeavesOpenOrForbids) {
    const QString paragraph =
        QStringLiteral("<p><font color=\"#d00000\" size=\"7\">Shown before it</font></p>");
    const QString policy = QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"%1\"></head>"
        "<body>%2</body></html>");
    const QStringList bodies = {
        paragraph + "<!-- a comment never closed",
        paragraph + "<title>a title never closed",
        paragraph + "<style>p { color: blue }",
        paragraph + "<textarea>a text area never closed",
        paragraph + "<script>var never = 'closed';",
        paragraph + "<noframes>never closed",
        paragraph + "<xmp>never closed",
        paragraph + "<plaintext>all the rest is text",
        paragraph + "<template><p>never closed",
        policy.arg("img-src 'none'", paragraph),
        policy.arg("default-src 'none'", paragraph),
        "<base href=\"http://example.org/elsewhere/\">" + paragraph,
        "<div id=\"tolvane.drawn\" name=\"tolvaneDrawn\"></div>" + paragraph,
        "<html><body>" + paragraph + "<p>ordinary</p></body></html>",
    };
    for (int i = 0; i < bodies.size(); ++i) {
        writeMessage(box + QStringLiteral("/construct-%1.eml").arg(i),
                     QStringLiteral("From: Html <html@example.org>\r\nSubject: Construct %1\r\n"
                                    "Date: Wed, 9 Dec 2026 09:%2:00 +0100\r\n"
                                    "Content-Type: text/html; charset=utf-8\r\n\r\n%3\r\n")
                         .arg(i)
                         .arg(10 + i)
                         .arg(bodies[i])
                         .toUtf8());
    }
    window->reloadMailbox();
    waitForMailbox();
    MessageView* view = window->messageView();
    for (int i = 0; i < bodies.size(); ++i) {
        // From a message with nothing red in it, so that the red seen is this body's.
        show("Hola");
        ASSERT_TRUE(waitUntil([&] { return redPixels(paneOnScreen(view)) == 0; }, 30000));
        const QString name = QStringLiteral("Construct %1").arg(i);
        QTreeWidget* list = window->messageList();
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly, 1)[0]);
        int red = 0;
        EXPECT_TRUE(waitUntil(
            [&] {
                red = redPixels(paneOnScreen(view));
                return red > 30 && !view->isWaitingForBody();
            },
            30000))
            << bodies[i].toStdString() << ": " << red << " red pixels, waiting "
            << view->isWaitingForBody();
        EXPECT_EQ(view->shownLayer()->subject()->text(), name);
    }
}

// A message whose whole body is one colour of its own, so that a picture tells whose body it is.
QColor stepColour(int step) {
    return QColor::fromHsv((step * 37) % 360, 255, 200 + (step % 3) * 20);
}

// Which step's colour `pixel` is (-1: white, the blank body; -2: none of them).
int stepOfColour(QRgb pixel, int steps) {
    if (qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245) return -1;
    for (int i = 0; i < steps; ++i) {
        const QColor colour = stepColour(i);
        if (std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
                std::abs(qBlue(pixel) - colour.blue()) <
            30) {
            return i;
        }
    }
    return -2;
}

// Busy threads beside the window, one per core, for as long as the object lives: the engine's
// work and the window's compete for the processor as on a loaded machine.
class BusyThreads {
  public:
    BusyThreads() {
        for (unsigned i = 0; i < std::max(2U, std::thread::hardware_concurrency()); ++i) {
            threads_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~BusyThreads() {
        stop_ = true;
        for (std::thread& thread : threads_) thread.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Stepping under load, at a pace from a held key to a reader's, through bodies of a colour of their
// own and bodies that paint nothing: every sight of the pane, as it is painted, shows under the
// header either that message's body or a blank, never the body of another message (a page that
// paints nothing must not leave the page before on screen). The last message ends up whole.
TEST_F(MainWindowTest, UnderLoadTheHeaderNeverStandsOverTheBodyOfAnotherMessage) {
    constexpr int kSteps = 12;
    // Every fourth body paints nothing: the engine has no first paint to show for it.
    auto paintsNothing = [](int step) { return step % 4 == 3; };
    for (int i = 0; i < kSteps; ++i) {
        const QString body =
            paintsNothing(i) ? QStringLiteral("<body></body>")
                             : QStringLiteral("<body bgcolor=\"%1\"><p>body of load %2</p></body>")
                                   .arg(stepColour(i).name())
                                   .arg(i);
        writeMessage(box + QStringLiteral("/load-%1.eml").arg(i),
                     QStringLiteral("From: Load %1 <l%1@example.org>\r\nSubject: Load %1\r\n"
                                    "Date: Tue, 8 Dec 2026 09:%2:00 +0100\r\n"
                                    "Content-Type: text/html; charset=utf-8\r\n\r\n%3\r\n")
                         .arg(i)
                         .arg(10 + i)
                         .arg(body)
                         .toUtf8());
    }
    window->reloadMailbox();
    waitForMailbox();
    MessageView* view = window->messageView();
    QTreeWidget* list = window->messageList();
    BusyThreads busy;
    int seen = 0;
    for (const bool ticked : {false, true}) {
        tick(ticked);
        for (int i = 0; i < kSteps; ++i) {
            list->setCurrentItem(
                list->findItems(QStringLiteral("Load %1").arg(i), Qt::MatchExactly, 1)[0]);
            // What the reader sees now: never the body of one message under the header of
            // another. Whether the body of the message selected is seen whole.
            auto look = [&] {
                QCoreApplication::processEvents();
                const QImage pane = paneOnScreen(view);
                MessageLayer* layer = view->shownLayer();
                const QString header = layer->subject()->text();
                // A point of the body below its text, in the pane's pixels.
                const QRect body(layer->body()->mapTo(view, QPoint(0, 0)), layer->body()->size());
                const int shown =
                    stepOfColour(pane.pixel(body.center().x(), body.bottom() - 20), kSteps);
                const bool blank = shown == -1;
                if (shown >= 0) {
                    ++seen;
                    EXPECT_EQ(QStringLiteral("Load %1").arg(shown), header)
                        << "extension " << ticked << ": the body of load " << shown
                        << " under the header " << header.toStdString();
                }
                return header == QStringLiteral("Load %1").arg(i) && !view->isWaitingForBody() &&
                       (paintsNothing(i) ? blank : shown == i);
            };
            // A held key looks once; a quicker reader a few times; a slower one until the body
            // shows (on a machine this busy the engine may take well over half a minute), and a
            // few times more.
            const int pace = i % 3;
            if (pace == 2) {
                EXPECT_TRUE(waitUntil(look, 90000)) << "extension " << ticked;
            }
            for (int more = 0; more < (pace == 0 ? 1 : 4); ++more) look();
        }
        int last = kSteps - 1;
        while (paintsNothing(last)) --last;
        list->setCurrentItem(
            list->findItems(QStringLiteral("Load %1").arg(last), Qt::MatchExactly, 1)[0]);
        EXPECT_TRUE(waitUntil(
            [&] {
                QCoreApplication::processEvents();
                const QImage pane = paneOnScreen(view);
                MessageLayer* layer = view->shownLayer();
                const QRect body(layer->body()->mapTo(view, QPoint(0, 0)), layer->body()->size());
                return !view->isWaitingForBody() &&
                       layer->subject()->text() == QStringLiteral("Load %1").arg(last) &&
                       stepOfColour(pane.pixel(body.center().x(), body.bottom() - 20), kSteps) ==
                           last;
            },
            90000))
            << "extension " << ticked;
    }
    // The pictures did see bodies, not only blanks.
    EXPECT_GT(seen, 0);
}

// Serves a blue page background to every request: the style sheet of the message below.
void serveBlueStyleSheet(QTcpServer& server) {
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                const QByteArray sheet = "body { background: #2060c0; }";
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: " +
                              QByteArray::number(sheet.size()) + "\r\nConnection: close\r\n\r\n" +
                              sheet);
                socket->disconnectFromHost();
            });
        }
    });
}

// An empty page whose only paint is the style sheet `server` serves.
QByteArray styledMessage(const QTcpServer& server) {
    return QStringLiteral(
               "Subject: Styled\r\nDate: Sat, 12 Dec 2026 09:00:00 +0100\r\n"
               "Content-Type: text/html; charset=utf-8\r\n\r\n"
               "<html><head><link rel=\"stylesheet\" "
               "href=\"http://127.0.0.1:%1/style.css\"></head><body></body>"
               "</html>\r\n")
        .arg(server.serverPort())
        .toUtf8();
}

// Whether the body of the layer on top shows the style sheet's blue. The pane is pictured only
// once its blank is off: a picture takes the thread the engine's own work runs on, and one taken
// at every turn of a wait starves the load it waits for.
bool showsBlueBody(MessageView* view) {
    MessageLayer* layer = view->shownLayer();
    if (layer->isBodyBlank()) return false;
    const QImage pane = paneOnScreen(view);
    const QRect body(layer->body()->mapTo(view, QPoint(0, 0)), layer->body()->size());
    const QRgb pixel = pane.pixel(body.center());
    return qBlue(pixel) > 150 && qRed(pixel) < 80;
}

// The mailbox gains the message "Styled", whose style sheet `server` serves.
class StyledMessageTest : public MainWindowTest {
  protected:
    void addStyledMessage(QTcpServer& server) {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        serveBlueStyleSheet(server);
        writeMessage(box + "/3-styled.eml", styledMessage(server));
        window->reloadMailbox();
        waitForMailbox();
    }
};

// A body that paints nothing until its remote content comes (an empty page whose style sheet is
// on the web) shows as a blank under its header; once the reader loads the remote content and the
// page paints, the body shows.
TEST_F(StyledMessageTest, ABodyThatPaintsOnlyWithItsRemoteContentShowsOnceItLoads) {
    QTcpServer server;
    addStyledMessage(server);
    MessageView* view = window->messageView();
    show("Styled");
    ASSERT_TRUE(waitUntil([&] { return view->remoteContentBar()->isVisible(); }, 30000));
    EXPECT_TRUE(view->shownLayer()->isBodyBlank());
    auto* load = view->remoteContentBar()->findChild<QPushButton*>("loadRemoteContentButton");
    ASSERT_NE(load, nullptr);
    load->click();
    // The body's blue, where the blank was.
    EXPECT_TRUE(waitUntil([&] { return showsBlueBody(view); }, 30000));
    EXPECT_EQ(view->shownLayer()->subject()->text(), "Styled");
}

// The layer of the pane the reader does not see, where the next page is drawn.
MessageLayer* layerBeneath(MessageView* view) {
    for (MessageLayer* layer : view->findChildren<MessageLayer*>()) {
        if (layer != view->shownLayer()) return layer;
    }
    return nullptr;
}

// The reader's "Load Remote Content" holds for the message on screen also while it is decoded
// again (a reload the extension asked for): asked before the new decode comes, that decode comes
// with the remote content; asked once the engine is loading the new decode's page beneath, that
// load gives way at once to the page with the remote content.
TEST_F(StyledMessageTest, LoadRemoteContentAskedDuringAReloadOfTheMessageIsKept) {
    QTcpServer server;
    addStyledMessage(server);
    MessageView* view = window->messageView();
    tick(true);
    for (const bool whileItsPageLoads : {false, true}) {
        show("Styled");
        ASSERT_TRUE(waitUntil([&] { return view->remoteContentBar()->isVisible(); }, 30000));
        auto* load = view->remoteContentBar()->findChild<QPushButton*>("loadRemoteContentButton");
        ASSERT_NE(load, nullptr);
        MessageLayer* beneath = layerBeneath(view);
        ASSERT_NE(beneath, nullptr);
        // Clicked as a reader does, in an event of its own, just after the engine began.
        QMetaObject::Connection started;
        if (whileItsPageLoads) {
            started = QObject::connect(
                beneath->body()->page(), &QWebEnginePage::loadStarted, load,
                [load] {
                    QMetaObject::invokeMethod(load, &QPushButton::click, Qt::QueuedConnection);
                },
                Qt::SingleShotConnection);
        }
        controller->reloadVisibleMessages({});
        ASSERT_TRUE(waitUntil([&] { return view->isWaitingForBody(); }, 10000));
        if (!whileItsPageLoads) load->click();
        EXPECT_TRUE(waitUntil([&] { return showsBlueBody(view); }, 30000))
            << "asked while its page loads: " << whileItsPageLoads;
        EXPECT_EQ(view->shownLayer()->subject()->text(), "Styled");
        EXPECT_FALSE(load->isEnabled()) << "the click was taken";
        QObject::disconnect(started);
    }
}

// The pixel at the middle of the body of the layer on top, as the pane paints it now.
QRgb bodyPixel(MessageView* view) {
    const QImage pane = paneOnScreen(view);
    const MessageWebView* body = view->shownLayer()->body();
    return pane.pixel(QRect(body->mapTo(view, QPoint(0, 0)), body->size()).center());
}

bool isColour(QRgb pixel, const QColor& colour) {
    return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
               std::abs(qBlue(pixel) - colour.blue()) <
           30;
}

const QColor kLateColour(192, 48, 128);

// A message whose body paints nothing until an animation shows it, `seconds` after its load.
QByteArray lateMessage(const QString& subject, int seconds) {
    return QStringLiteral(
               "Subject: %1\r\nDate: Fri, 11 Dec 2026 09:00:00 +0100\r\n"
               "Content-Type: text/html; charset=utf-8\r\n\r\n"
               "<html><head><style>@keyframes late { from { visibility: hidden } to { "
               "visibility: visible } } html, body { height: 100%; margin: 0 } div { height: "
               "100%; background: %2; animation: late 0s %3s both }</style></head>"
               "<body><div>late body</div></body></html>\r\n")
        .arg(subject, kLateColour.name())
        .arg(seconds)
        .toUtf8();
}

// A body that paints late comes up only under its own header: selected, then left for a message
// slow to come before it paints, it paints under the blank of the layer it is in, never under the
// header of that other message.
TEST_F(MainWindowTest, ALateBodyNeverShowsUnderTheHeaderOfAnotherMessage) {
    MessageView* view = window->messageView();
    show("Hola");
    DecodeOutcome late;
    late.shownBytes = lateMessage("Late", 3);
    view->beginOtherMessage();
    view->present(late);
    ASSERT_TRUE(waitUntil([&] { return !view->isWaitingForBody(); }, 30000));
    MessageLayer* layer = view->shownLayer();
    ASSERT_EQ(layer->subject()->text(), "Late");
    ASSERT_TRUE(layer->isBodyBlank());  // held by the engine, painted nothing yet
    QSignalSpy painted(layer->body(), &MessageWebView::pageDrawn);
    view->beginOtherMessage();
    view->showPending(MailMessage::parse("Subject: Slow\r\n\r\nslow to come\r\n"));
    ASSERT_EQ(layer->subject()->text(), "Slow");
    ASSERT_TRUE(painted.wait(30000));  // the late body painted, beneath the blank
    QCoreApplication::processEvents();
    EXPECT_EQ(view->shownLayer(), layer);
    EXPECT_EQ(layer->subject()->text(), "Slow");
    EXPECT_TRUE(layer->isBodyBlank());
    EXPECT_FALSE(isColour(bodyPixel(view), kLateColour));
}

// A body shows as soon as it paints, however late after its load that is.
TEST_F(MainWindowTest, ABodyShowsWhenItPaintsHoweverLate) {
    writeMessage(box + "/3-late.eml", lateMessage("Very late", 12));
    window->reloadMailbox();
    waitForMailbox();
    MessageView* view = window->messageView();
    QTreeWidget* list = window->messageList();
    list->setCurrentItem(list->findItems("Very late", Qt::MatchExactly, 1)[0]);
    EXPECT_TRUE(waitUntil(
        [&] {
            return view->shownLayer()->subject()->text() == "Very late" &&
                   !view->shownLayer()->isBodyBlank() && isColour(bodyPixel(view), kLateColour);
        },
        60000));
}

// While the pane shows the header of the message selected over a blank, the page of the message
// before lies beneath it: no key reaches it, nothing of it stays selected, and nothing of it is
// copied.
TEST_F(MainWindowTest, NothingUnderABlankTakesTheFocusKeysOrACopy) {
    MessageView* view = window->messageView();
    show("Hola");
    MessageLayer* layer = view->shownLayer();
    layer->body()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return layer->body()->isAncestorOf(qApp->focusWidget()); }, 5000));
    auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> clicks) {
        for (const auto& [key, modifiers] : clicks) {
            QWidget* target = qApp->focusWidget() ? qApp->focusWidget() : qApp->activeWindow();
            if (target) QTest::keyClick(target, key, modifiers);
        }
    };
    QClipboard* clipboard = QApplication::clipboard();
    // The keys reach a body that shows: its text is selected and copied.
    clipboard->clear();
    keys({{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_C, Qt::ControlModifier}});
    ASSERT_TRUE(waitUntil([&] { return clipboard->text().contains("buenos dias"); }, 10000));

    clipboard->clear();
    view->beginOtherMessage();
    view->showPending(MailMessage::parse("Subject: Slow\r\n\r\nslow to come\r\n"));
    ASSERT_TRUE(waitUntil(
        [&] { return layer->subject()->text() == "Slow" && layer->isBodyBlank(); }, 10000));
    keys({{Qt::Key_A, Qt::ControlModifier},
          {Qt::Key_C, Qt::ControlModifier},
          {Qt::Key_Tab, Qt::NoModifier},
          {Qt::Key_A, Qt::ControlModifier},
          {Qt::Key_C, Qt::ControlModifier}});
    // What was selected is let go as the blank comes: the engine applies that on its own way,
    // which a question to the page may overtake, so the page is asked until it has. Had the keys
    // reached the page, its text would stay selected.
    QString selected;
    EXPECT_TRUE(waitUntil(
        [&] {
            selected =
                mail_client::testing::evaluate(*layer->body(), "String(getSelection())").toString();
            return selected.isEmpty();
        },
        10000))
        << selected.toStdString();
    QCoreApplication::processEvents();
    EXPECT_FALSE(clipboard->text().contains("buenos dias")) << clipboard->text().toStdString();
    EXPECT_FALSE(layer->body()->isAncestorOf(qApp->focusWidget()));
}

// "Load Remote Content" draws the message again beneath, with its remote content, while the
// reader goes on seeing it as it was; the drawn page then takes its place in one paint. So it does
// when the page with its remote content is slow to paint (a remote style that shows it 2 s late,
// as a busy machine may): the message as it was stays until then, never a blank.
TEST_F(MainWindowTest, LoadRemoteContentDrawsTheMessageBeneathAndThenShowsIt) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int requests = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &requests] {
                const bool style = socket->readAll().startsWith("GET /late.css ");
                ++requests;
                const QByteArray sheet =
                    "@keyframes late { from { visibility: hidden } to { visibility: visible } } "
                    "div { animation: late 0s 2s both }";
                socket->write(style ? "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\n"
                                      "Content-Length: " +
                                          QByteArray::number(sheet.size()) +
                                          "\r\nConnection: close\r\n\r\n" + sheet
                                    : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                                 "Connection: close\r\n\r\n"));
                socket->disconnectFromHost();
            });
        }
    });
    const QString picture = QStringLiteral(
        "<body bgcolor=\"#2060c0\"><p>with a picture</p>"
        "<img src=\"http://127.0.0.1:%1/picture.png\"></body>");
    const QString lateStyle = QStringLiteral(
        "<html><head><link rel=\"stylesheet\" href=\"http://127.0.0.1:%1/late.css\"><style>"
        "html, body { height: 100%; margin: 0 } div { height: 100%; background: #2060c0 }"
        "</style></head><body><div>shown late with its style</div></body></html>");
    for (const auto& [subject, html] : {std::pair{QStringLiteral("Remote"), picture},
                                        std::pair{QStringLiteral("Late"), lateStyle}}) {
        writeMessage(box + "/3-" + subject.toLower() + ".eml",
                     QStringLiteral("Subject: %1\r\nDate: Sat, 12 Dec 2026 09:00:00 +0100\r\n"
                                    "Content-Type: text/html; charset=utf-8\r\n\r\n%2\r\n")
                         .arg(subject, html.arg(server.serverPort()))
                         .toUtf8());
    }
    window->reloadMailbox();
    waitForMailbox();
    MessageView* view = window->messageView();
    for (const QString& subject : {QStringLiteral("Remote"), QStringLiteral("Late")}) {
        show(subject);
        ASSERT_TRUE(waitUntil([&] { return view->remoteContentBar()->isVisible(); }, 30000));
        MessageLayer* layer = view->shownLayer();
        ASSERT_FALSE(layer->isBodyBlank()) << subject.toStdString();
        const quint64 pages = layer->body()->pagesGiven();
        const int asked = requests;
        QSignalSpy shown(view, &MessageView::messageShown);
        auto* load = view->remoteContentBar()->findChild<QPushButton*>("loadRemoteContentButton");
        ASSERT_NE(load, nullptr);
        load->click();
        // The page on top stays as it was, shown, until the one beneath is drawn.
        EXPECT_EQ(view->shownLayer(), layer);
        EXPECT_EQ(layer->body()->pagesGiven(), pages);
        bool leftBefore = false;
        EXPECT_TRUE(waitUntil(
            [&] {
                if (shown.count() > 0) return true;
                leftBefore = leftBefore || view->shownLayer() != layer || layer->isBodyBlank();
                return false;
            },
            30000))
            << subject.toStdString();
        EXPECT_FALSE(leftBefore) << subject.toStdString();
        MessageLayer* drawn = view->shownLayer();
        EXPECT_NE(drawn, layer) << subject.toStdString();
        EXPECT_EQ(drawn->subject()->text(), subject);
        EXPECT_TRUE(drawn->body()->remoteContentAllowed());
        EXPECT_FALSE(drawn->isBodyBlank()) << subject.toStdString();
        EXPECT_FALSE(drawn->remoteContentBar()->isVisible());
        EXPECT_TRUE(waitUntil([&] { return requests > asked; }, 10000));
    }
}

// Once the page with the remote content has loaded, the reader sees what it draws and the bar
// goes, each remote resource fetched once: a body that is only a frame of another origin shows
// that frame (it paints in a document of its own); a remote style that hides everything leaves
// the page white, never the message as it was with its button pressed.
TEST_F(MainWindowTest, AfterLoadRemoteContentThePaneShowsWhatThePageWithItDraws) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    std::map<QByteArray, int> requests;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &requests] {
                const QList<QByteArray> line = socket->readAll().split(' ');
                const QByteArray path = line.size() > 1 ? line[1] : QByteArray();
                ++requests[path];
                const bool frame = path == "/frame.html";
                const QByteArray body =
                    frame
                        ? QByteArray("<html><body style=\"background:#2060c0\">frame</body></html>")
                        : QByteArray("html { display: none }");
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: " +
                              QByteArray(frame ? "text/html" : "text/css") +
                              "\r\nContent-Length: " + QByteArray::number(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        }
    });
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    const QColor blue(0x20, 0x60, 0xc0);
    struct Case {
        QString subject;
        QString html;
        QByteArray resource;
        QColor drawn;  // at a point of the body inside the frame's box
    };
    const Case cases[] = {
        {"Frame only",
         QStringLiteral("<iframe src=\"%1/frame.html\" style=\"border:0\"></iframe>").arg(origin),
         "/frame.html", blue},
        {"Hidden by its style",
         QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1/hide.css\"></head>"
                        "<body style=\"background:#2060c0\"><p>hidden with its style</p></body>"
                        "</html>")
             .arg(origin),
         "/hide.css", Qt::white},
    };
    for (const Case& c : cases) {
        writeMessage(box + "/3-" + c.subject.left(4).toLower() + ".eml",
                     QStringLiteral("Subject: %1\r\nDate: Sat, 12 Dec 2026 09:00:00 +0100\r\n"
                                    "Content-Type: text/html; charset=utf-8\r\n\r\n%2\r\n")
                         .arg(c.subject, c.html)
                         .toUtf8());
    }
    window->reloadMailbox();
    waitForMailbox();
    MessageView* view = window->messageView();
    // The pixel of the body of the layer on top inside the frame's box (the body's margin, then
    // the frame's 300 x 150).
    auto framePixel = [&] {
        const QImage pane = paneOnScreen(view);
        return pane.pixel(view->shownLayer()->body()->mapTo(view, QPoint(100, 60)));
    };
    for (const Case& c : cases) {
        show(c.subject);
        ASSERT_TRUE(waitUntil([&] { return view->remoteContentBar()->isVisible(); }, 30000))
            << c.subject.toStdString();
        MessageLayer* before = view->shownLayer();
        auto* load = view->remoteContentBar()->findChild<QPushButton*>("loadRemoteContentButton");
        ASSERT_NE(load, nullptr);
        load->click();
        EXPECT_TRUE(waitUntil(
            [&] {
                MessageLayer* layer = view->shownLayer();
                return layer != before && !view->isWaitingForBody() &&
                       layer->body()->remoteContentAllowed() &&
                       (c.drawn == Qt::white || !layer->isBodyBlank()) &&
                       isColour(framePixel(), c.drawn);
            },
            30000))
            << c.subject.toStdString() << ": the pane shows "
            << QColor(framePixel()).name().toStdString() << ", its button pressed "
            << !load->isEnabled();
        EXPECT_EQ(view->shownLayer()->subject()->text(), c.subject);
        EXPECT_FALSE(view->remoteContentBar()->isVisible()) << c.subject.toStdString();
        EXPECT_EQ(requests[c.resource], 1) << c.subject.toStdString();
    }
}

// The page a layer no longer shows is let go: once the pane has stepped on from a body that never
// paints, the layer beneath that holds it schedules nothing, and neither does the message shown.
TEST_F(MainWindowTest, ThePaneAtRestSchedulesNothing) {
    writeMessage(box + "/3-empty.eml",
                 "Subject: Empty\r\nDate: Sat, 12 Dec 2026 09:00:00 +0100\r\n"
                 "Content-Type: text/html; charset=utf-8\r\n\r\n<body></body>\r\n");
    window->reloadMailbox();
    waitForMailbox();
    MessageView* view = window->messageView();
    show("Empty");
    show("Hola");
    QCoreApplication::processEvents();
    MessageLayer* beneath = layerBeneath(view);
    ASSERT_NE(beneath, nullptr);
    EXPECT_TRUE(mail_client::testing::isAtRest(*beneath->body()));
    EXPECT_TRUE(waitUntil([&] { return mail_client::testing::isAtRest(*view->body()); }, 5000));
}

// The divider between the list and the message stops at the pane's minimum width, however far it
// is dragged: the pane never collapses out of sight.
TEST_F(MainWindowTest, TheDividerNeverCollapsesTheMessagePane) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* splitter = qobject_cast<QSplitter*>(window->centralWidget());
    ASSERT_NE(splitter, nullptr);
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint grip = handle->rect().center();
    // Dragged as the mouse does it: pressed on the handle, moved well past the window's edge.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    for (const int x : {200, 600, 1200, 3000}) {
        const QPoint to = grip + QPoint(x, 0);
        QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(3000, 0));
    QApplication::processEvents();
    MessageView* view = window->messageView();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->width(), view->minimumWidth());
    EXPECT_EQ(view->minimumWidth(), 360);
    EXPECT_EQ(splitter->sizes()[1], view->width());
}

TEST_F(MainWindowTest, OpenedFilesAreListedFirstAndShown) {
    const QString extra = QString::fromStdString((home.root() / "extra.eml").string());
    writeMessage(extra, "Subject: Opened\r\n\r\nfrom the command line\r\n");
    QSignalSpy presented(window.get(), &MainWindow::messagePresented);
    EXPECT_EQ(window->openFiles({extra, extra + ".missing"}), 1);
    ASSERT_TRUE(presented.count() > 0 || presented.wait(10000));
    EXPECT_EQ(window->messageList()->topLevelItem(0)->text(1), "Opened");
    EXPECT_EQ(body().trimmed(), "from the command line");
}

// A date written in one of mail's older forms is read and shown in the reader's format; a date
// that cannot be read at all is shown as written and goes where its file's time puts it, not to
// the bottom of the list.
TEST_F(MainWindowTest, AMessageWhoseDateCannotBeReadSortsByItsFilesTime) {
    const QString undated = box + "/3-undated.eml";
    writeMessage(undated, "Subject: Undated\r\nDate: sometime last week\r\n\r\nbody\r\n");
    QFile file(undated);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC),
                                 QFileDevice::FileModificationTime));
    file.close();
    writeMessage(box + "/4-zone-name.eml",
                 "Subject: Zone name\r\nDate: Sat, 12 Dec 26 10:00:00 GMT\r\n\r\nbody\r\n");
    window->reloadMailbox();
    waitForMailbox();

    QTreeWidget* list = window->messageList();
    QStringList order;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        order << list->topLevelItem(row)->text(1);
    // 14 Dec 08:00 UTC; the file's 13 Dec 12:00 UTC; 13 Dec 08:00 UTC; 12 Dec 10:00 UTC.
    EXPECT_EQ(order, QStringList({"Hola", "Undated", "Left alone", "Zone name"}));
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(1)->text(2), "sometime last week");
    EXPECT_EQ(list->topLevelItem(1)->toolTip(2), "<qt>sometime last week</qt>");
    EXPECT_EQ(list->topLevelItem(3)->toolTip(2), "");
    EXPECT_EQ(
        list->topLevelItem(3)->text(2),
        QLocale().toString(QDateTime(QDate(2026, 12, 12), QTime(10, 0), Qt::UTC).toLocalTime(),
                           QLocale::NarrowFormat));
}

// At the window's first size the list's date column shows every date whole, the widest the
// locale writes included (two-digit days and hours, every month), and the window keeps its size.
TEST_F(MainWindowTest, TheListShowsEveryDateWholeAtTheDefaultSize) {
    for (int month = 1; month <= 12; ++month) {
        const QDateTime date(QDate(2027, month, 28), QTime(22, 58, 58));
        writeMessage(box + QStringLiteral("/month-%1.eml").arg(month),
                     QStringLiteral("Subject: Month %1\r\nDate: %2\r\n\r\nbody\r\n")
                         .arg(month)
                         .arg(date.toString(Qt::RFC2822Date))
                         .toUtf8());
    }
    window->reloadMailbox();
    waitForMailbox();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), QSize(1100, 700));

    QTreeWidget* list = window->messageList();
    ASSERT_EQ(list->topLevelItemCount(), 14);
    const int column = list->columnWidth(2);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        const QString text = item->text(2);
        // What the view needs to draw it unshortened: the text and the margins around it.
        QStyleOptionViewItem option;
        option.initFrom(list);
        const QModelIndex index = list->model()->index(row, 2);
        EXPECT_LE(list->itemDelegate()->sizeHint(option, index).width(), column)
            << text.toStdString();
        EXPECT_LT(list->fontMetrics().horizontalAdvance(text), column) << text.toStdString();
        EXPECT_EQ(list->visualRect(index).width(), column);
    }
    EXPECT_EQ(window->size(), QSize(1100, 700));
}

// Real mail is wider than the pane: a To: line that is a group with comments (as in RFC 2822's
// examples), a sender and an unparsed date far longer than usual, a subject with one long word;
// and the banner and the remote-content bar come and go from message to message. None of them
// grows the window or moves the splitter; a header line too long for the pane ends in an ellipsis
// and carries its whole value in its tooltip, and an everyday date stays whole.
TEST_F(MainWindowTest, TheWindowAndTheListKeepTheirSizeWhateverTheMessageShows) {
    const QByteArray group =
        "A Group(Some people)\r\n     :Chris Jones <c@(Chris's host.)public.example>,\r\n"
        "         joe@example.org,\r\n  John <jdoe@one.test> (my dear friend); (the end of the "
        "group), Another Group(More people):Alexandra Konstantinopoulou "
        "<alexandra.konstantinopoulou@departamento-de-traduccion.example.org>;";
    writeMessage(box + "/3-long.eml",
                 "From: Pete(A wonderful \\) chap) <pete(his account)@silly.test(his host)> and "
                 "a name that goes on and on and on\r\nTo:" +
                     group +
                     "\r\nSubject: Long "
                     "header-lines-with-a-single-word-that-is-much-too-long-for-any-pane-at-all-"
                     "really\r\nDate: Thu,\r\n      13\r\n        Feb\r\n          1969\r\n"
                     "      23.32\r\n               -0330 (Newfoundland Time)\r\n\r\n"
                     "Testing.\r\n");
    writeMessage(box + "/4-remote.eml",
                 "From: News <news@example.org>\r\nSubject: Remote\r\n"
                 "Date: Sat, 12 Dec 2026 09:00:00 +0100\r\n"
                 "Content-Type: text/html; charset=utf-8\r\n\r\n"
                 "<p>See <img src=\"http://127.0.0.1:9/pixel.png\"></p>\r\n");
    writeMessage(box + "/5-remote-alone.eml",
                 "From: News <news@example.org>\r\nSubject: Remote alone\r\n"
                 "Date: Fri, 11 Dec 2026 09:00:00 +0100\r\nX-Fake-Extension: no-answer\r\n"
                 "Content-Type: text/html; charset=utf-8\r\n\r\n"
                 "<p>See <img src=\"http://127.0.0.1:9/pixel.png\"></p>\r\n");
    window->reloadMailbox();
    waitForMailbox();
    tick(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_EQ(window->size(), QSize(1100, 700));

    MessageView* view = window->messageView();
    show("Hola");  // with the banner
    QApplication::processEvents();
    const int listWidth = window->messageList()->width();
    struct Case {
        QString subject;
        bool banner;
        bool remoteBar;
    };
    const Case cases[] = {
        {"Long header-lines-with-a-single-word-that-is-much-too-long-for-any-pane-at-all-really",
         true, false},
        {"Left alone", false, false},
        {"Remote", true, true},
        {"Remote alone", false, true},
        {"Hola", true, false},
    };
    for (const Case& c : cases) {
        show(c.subject);
        if (c.remoteBar) {
            ASSERT_TRUE(waitUntil([&] { return view->remoteContentBar()->isVisible(); }))
                << c.subject.toStdString();
        }
        QApplication::processEvents();
        EXPECT_EQ(view->banner()->isVisible(), c.banner) << c.subject.toStdString();
        EXPECT_EQ(window->size(), QSize(1100, 700)) << c.subject.toStdString();
        EXPECT_EQ(window->messageList()->width(), listWidth) << c.subject.toStdString();
        EXPECT_EQ(shownLayoutFaults(), std::vector<std::string>{}) << c.subject.toStdString();
    }

    auto line = [&](const char* name) { return view->shownLayer()->findChild<QLabel*>(name); };
    auto* splitter = qobject_cast<QSplitter*>(window->centralWidget());
    ASSERT_NE(splitter, nullptr);
    const QString longHeader =
        "Long header-lines-with-a-single-word-that-is-much-too-long-for-any-pane-at-all-really";
    const int splitWidth = splitter->sizes()[0] + splitter->sizes()[1];
    for (const int paneWidth : {splitter->sizes()[1], 1}) {  // as it starts; as narrow as it goes
        splitter->setSizes({splitWidth - paneWidth, paneWidth});
        show(longHeader);
        QApplication::processEvents();
        QLabel* to = line("toLabel");
        QLabel* from = line("fromLabel");
        QLabel* date = line("dateLabel");
        for (QLabel* line : {to, from}) {
            EXPECT_TRUE(line->text().endsWith(QChar(0x2026))) << line->text().toStdString();
            EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());
            // The tooltip holds the whole value, shown as written.
            QTextDocument tip;
            tip.setHtml(line->toolTip());
            EXPECT_TRUE(tip.toPlainText().startsWith(line->text().chopped(1)))
                << tip.toPlainText().toStdString();
        }
        EXPECT_TRUE(to->toolTip().contains("the end of the group") &&
                    to->toolTip().contains("&lt;c@(Chris"))
            << to->toolTip().toStdString();
        // The recipients have their line to themselves; the sender shares it with the date, which
        // gives way to it first: this sender is too long for any pane, so the date, unparsed,
        // shows its first letters, all of it in its tooltip.
        EXPECT_GT(to->width(), view->width() * 3 / 4);
        EXPECT_GT(from->width(), view->width() / 2);
        EXPECT_TRUE(date->text().startsWith("Thu") && date->text().endsWith(QChar(0x2026)))
            << date->text().toStdString();
        EXPECT_TRUE(date->toolTip().contains("(Newfoundland Time)"))
            << date->toolTip().toStdString();
        EXPECT_LE(date->fontMetrics().horizontalAdvance(date->text()), date->width());

        // A message of every day: its date whole.
        show("Hola");
        QApplication::processEvents();
        date = line("dateLabel");
        EXPECT_FALSE(date->text().contains(QChar(0x2026))) << date->text().toStdString();
        EXPECT_EQ(window->size(), QSize(1100, 700));
    }
    EXPECT_EQ(view->width(), view->minimumWidth());

    // The pane as narrow as the splitter lets it be: the banner and the bar still fit it whole.
    show("Remote");
    ASSERT_TRUE(waitUntil([&] { return view->remoteContentBar()->isVisible(); }));
    QApplication::processEvents();
    EXPECT_EQ(view->width(), view->minimumWidth());
    EXPECT_EQ(window->size(), QSize(1100, 700));
    EXPECT_EQ(shownLayoutFaults(), std::vector<std::string>{});
}

// Header fields of a megabyte (a Date that is no date, the subject, the sender, the recipients)
// are never handed whole to what draws, measures and shortens them on every paint and step: the
// list's rows and the header's lines get the start of the value, ending in an ellipsis, and the
// tooltips the value as written, bounded as well. The date is shown as written, shortened to its
// column, with its text in the tooltip. The window keeps its size.
TEST_F(MainWindowTest, HeaderFieldsOfAMegabyteAreShownShortenedWithTheirTextInTheTooltip) {
    const QByteArray words = QByteArray("lorem ipsum dolor ").repeated(60'000);
    writeMessage(box + "/3-huge.eml", "From: Sender " + words + "<s@example.org>\r\nTo: Reader " +
                                          words + "\r\nSubject: Huge " + words +
                                          "\r\nDate: Someday " + words + "\r\n\r\nbody\r\n");
    window->reloadMailbox();
    waitForMailbox();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTreeWidget* list = window->messageList();
    const int listWidth = list->width();
    int row = -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toString().endsWith("/3-huge.eml"))
            row = i;
    }
    ASSERT_GE(row, 0);

    const QString ellipsis(QChar(0x2026));
    // What the tooltip shows: the value's start, no more than a screen holds.
    const auto expectTip = [](const QString& tip, const QString& start, const char* what) {
        QTextDocument document;
        document.setHtml(tip);
        const QString shown = document.toPlainText();
        EXPECT_TRUE(shown.startsWith(start)) << what << ": " << shown.left(80).toStdString();
        EXPECT_LE(shown.size(), kLongestShownTip + 1) << what;
    };
    struct Column {
        int column;
        QString start;
        bool tip;
    };
    for (const Column& c :
         {Column{0, "Sender lorem ipsum", false}, Column{1, "Huge lorem ipsum", true},
          Column{2, "Someday lorem ipsum", true}}) {
        const QModelIndex index = list->model()->index(row, c.column);
        // What the view's delegate hands the painter.
        const QString shown = index.data(Qt::DisplayRole).toString();
        EXPECT_TRUE(shown.startsWith(c.start)) << c.column;
        EXPECT_TRUE(shown.endsWith(ellipsis)) << c.column;
        EXPECT_LE(shown.size(), kLongestShownLine + 1) << c.column;
        if (c.tip) expectTip(index.data(Qt::ToolTipRole).toString(), c.start, "row");
    }

    list->setCurrentItem(nullptr);
    QSignalSpy presented(window.get(), &MainWindow::messagePresented);
    list->setCurrentItem(list->topLevelItem(row));
    ASSERT_TRUE(presented.count() > 0 || presented.wait(10000));
    ASSERT_TRUE(waitUntil([&] { return !window->messageView()->isWaitingForBody(); }, 30000));
    QApplication::processEvents();
    MessageView* view = window->messageView();
    QLabel* subject = view->shownLayer()->subject();
    EXPECT_TRUE(subject->text().startsWith("Huge lorem ipsum"));
    EXPECT_LE(subject->text().size(), kLongestShownLine + 1);
    expectTip(subject->toolTip(), "Huge lorem ipsum", "subject");
    const std::pair<const char*, QString> lines[] = {
        {"fromLabel", "Sender lorem ipsum"},
        {"toLabel", "To: Reader lorem ipsum"},
        {"dateLabel", "Someday lorem ipsum"},
    };
    for (const auto& [name, start] : lines) {
        auto* line = view->shownLayer()->findChild<ElidedLabel*>(name);
        ASSERT_NE(line, nullptr) << name;
        EXPECT_LE(line->fullText().size(), kLongestShownLine + 1) << name;
        EXPECT_TRUE(line->text().endsWith(ellipsis)) << name;
        EXPECT_TRUE(start.startsWith(line->text().chopped(1)) || line->text().startsWith(start))
            << name << ": " << line->text().toStdString();
        EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width()) << name;
        expectTip(line->toolTip(), start, name);
    }
    EXPECT_EQ(window->size(), QSize(1100, 700));
    EXPECT_EQ(list->width(), listWidth);
    EXPECT_EQ(shownLayoutFaults(), std::vector<std::string>{});

    // The pane as narrow as the splitter lets it be: the subject wraps to many lines, the window
    // keeps its size all the same.
    auto* splitter = qobject_cast<QSplitter*>(window->centralWidget());
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({splitter->sizes()[0] + splitter->sizes()[1] - 1, 1});
    QApplication::processEvents();
    EXPECT_EQ(view->width(), view->minimumWidth());
    EXPECT_EQ(window->size(), QSize(1100, 700));
    EXPECT_EQ(shownLayoutFaults(), std::vector<std::string>{});
}

// A subject of hundreds of characters over the banner and the remote-content bar, in a window as
// low as the reader makes it and with the pane at its narrowest: the subject keeps to three lines,
// cut with an ellipsis, and the body keeps at least 100 px, about five lines of a message's text.
TEST_F(MainWindowTest, ALongSubjectLeavesTheBodyItsRoomInALowWindow) {
    const QString subject =
        QStringLiteral("Minutes of the meeting on the translation of the quarterly report ")
            .repeated(6)
            .trimmed();
    writeMessage(box + "/3-long-subject.eml",
                 "From: Maria Gonzalez <maria@example.com>\r\nSubject: " + subject.toUtf8() +
                     "\r\nDate: " +
                     QByteArray("sometime after the meeting, when the rain stopped (local) ")
                         .repeated(3)
                         .left(160) +
                     "\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                     "<p>See <img src=\"http://127.0.0.1:9/pixel.png\"></p>\r\n");
    window->reloadMailbox();
    waitForMailbox();
    tick(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    MessageView* view = window->messageView();
    auto* splitter = qobject_cast<QSplitter*>(window->centralWidget());
    ASSERT_NE(splitter, nullptr);
    const int splitWidth = splitter->sizes()[0] + splitter->sizes()[1];
    for (const int height : {480, 400, 1}) {  // 1: as low as the window goes
        for (const bool narrowest : {false, true}) {
            window->resize(1100, height);
            splitter->setSizes(narrowest ? QList<int>{splitWidth - 1, 1}
                                         : QList<int>{2 * splitWidth / 5, 3 * splitWidth / 5});
            show(subject);
            ASSERT_TRUE(waitUntil([&] { return view->remoteContentBar()->isVisible(); }));
            QApplication::processEvents();
            const std::string where = std::to_string(window->width()) + "x" +
                                      std::to_string(window->height()) + ", pane " +
                                      std::to_string(view->width());
            EXPECT_TRUE(view->banner()->isVisible()) << where;
            QLabel* shown = view->shownLayer()->subject();
            EXPECT_TRUE(shown->text().endsWith(QChar(0x2026))) << where;
            EXPECT_LE(shown->height(), 3 * shown->fontMetrics().lineSpacing()) << where;
            EXPECT_GE(view->body()->height(), 100) << where;
            EXPECT_EQ(view->body()->geometry().bottom(), view->shownLayer()->height() - 1) << where;
            // Also at the smallest window, where the remote-content bar's note wraps.
            EXPECT_EQ(shownLayoutFaults(), std::vector<std::string>{}) << where;
        }
    }
}

TEST_F(MainWindowTest, TheMailMenuOffersSettingsAndQuitsWithControlQ) {
    auto* menu = window->findChild<QMenu*>("mailMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Mail");
    auto* settings = window->findChild<QAction*>("settingsAction");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->text(), "Settings…");
    auto* quit = window->findChild<QAction*>("quitAction");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence("Ctrl+Q"));
    settings->trigger();
    auto* dialog = window->findChild<SettingsDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QTabWidget*>("settingsTabs")->tabText(0), "Extensions");
}

// At the smallest size the dialog allows, every text is whole: none clipped, none overlapping.
TEST_F(MainWindowTest, TheSettingsDialogShowsItsTextsWholeAtItsSmallestSize) {
    SettingsDialog* dialog = window->openSettings();
    dialog->resize(1, 1);  // as small as the user can drag it
    QApplication::processEvents();
    EXPECT_EQ(test_support::layoutFaults(*dialog), std::vector<std::string>{})
        << "at " << dialog->width() << "x" << dialog->height();
}

// The wheel turned over every widget of the settings dialog ticks no extension and switches no
// tab: its tab bar follows the widget layer's wheel rule.
TEST_F(MainWindowTest, TheWheelOverTheSettingsDialogChangesNothing) {
    SettingsDialog* dialog = window->openSettings();
    QApplication::setActiveWindow(dialog);
    QApplication::processEvents();
    EXPECT_TRUE(WheelPolicy::controlsOutsideTheRule(dialog).empty());
    auto* tabs = dialog->findChild<QTabWidget*>("settingsTabs");
    ASSERT_NE(tabs, nullptr);
    const auto stored = test_support::folderContents(home.root());
    test_support::turnWheelOverEveryWidget(*dialog, [&](const std::string& where) {
        QApplication::processEvents();
        EXPECT_EQ(test_support::folderContents(home.root()), stored) << where;
        EXPECT_EQ(tabs->currentIndex(), 0) << where;
    });
}

TEST_F(MainWindowTest, AReloadThatTheWindowCannotFinishReportsAnError) {
    // The waiting decodes are let go however the test ends.
    struct Release {
        ~Release() { EXPECT_EQ(fakeCounter("fake_extension_release_waiting"), 0); }
    } release;
    writeMessage(box + "/3-wait.eml", "Subject: Waiting\r\nX-Fake-Extension: wait\r\n\r\nslow\r\n");
    window->reloadMailbox();
    waitForMailbox();
    tick(true);
    QTreeWidget* list = window->messageList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(1) == "Waiting")
            list->setCurrentItem(list->topLevelItem(i));
    }
    std::vector<std::optional<mailkit::MailKitError>> results;
    controller->reloadVisibleMessages(
        [&](std::optional<mailkit::MailKitError> result) { results.push_back(result); });
    QApplication::processEvents();  // the reload starts and waits for the decode
    EXPECT_TRUE(results.empty());
    window.reset();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0]);
    EXPECT_FALSE(results[0]->description.empty());

    // With nothing on screen a reload has nothing to do and succeeds at once.
    controller->reloadVisibleMessages(
        [&](std::optional<mailkit::MailKitError> result) { results.push_back(result); });
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }, 5000));
    EXPECT_FALSE(results[1]);
}

}  // namespace
}  // namespace tolvane
