/*
 * Runs an Application and a WindowGroup on Qt's offscreen platform and checks which windows exist
 * and what the delegate was told, and in what order. The fixture gives every test a fresh pair and
 * one recording delegate, whose list of calls is the main evidence. Work may be put on MainQueue
 * instead of running at once, so the tests drain that queue between an action and the check of its
 * result. Tests that need a menu install it through the group's decorator before launch, because
 * the launch itself opens the first window.
 */
#include "platform/appkit/application.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <memory>

#include "platform/appkit/application_menu.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/appkit/window_group.h"
#include "platform/appkit/window_kinds.h"
#include "platform/foundation/main_queue.h"

namespace tolvane {
namespace {

// Writes down each callback in the order it comes and answers the two questions from fields, so a
// test can change an answer halfway through.
struct RecordingDelegate : ApplicationDelegate {
    std::vector<std::string> calls;
    std::vector<std::string> urls;
    bool terminateAfterLastWindow = true;
    bool handleReopen = true;

    void applicationWillFinishLaunching(Application&) override { calls.push_back("will"); }
    void applicationDidFinishLaunching(Application&) override { calls.push_back("did"); }
    void applicationOpenURLs(Application&, const std::vector<std::string>& list) override {
        calls.push_back("open");
        // Links are added to the ones before, so several batches build up in one list.
        urls.insert(urls.end(), list.begin(), list.end());
    }
    bool applicationShouldHandleReopen(Application&, bool visible) override {
        // The flag becomes part of the recorded word, so one comparison proves both the call and
        // what it was told about visible windows.
        calls.push_back(visible ? "reopen(visible)" : "reopen(none)");
        return handleReopen;
    }
    bool applicationShouldTerminateAfterLastWindowClosed(Application&) override {
        calls.push_back("lastWindow");
        return terminateAfterLastWindow;
    }
    void applicationWillTerminate(Application&) override { calls.push_back("terminate"); }
};

class ApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::ensureOffscreenApplication();
        application = std::make_unique<Application>();
        group = std::make_unique<WindowGroup>("Test", [] {
            auto* label = new QLabel("content");
            label->setMinimumSize(300, 200);
            return label;
        });
        application->setDelegate(&delegate);
        application->setWindowGroup(group.get());
    }
    void TearDown() override {
        // Windows go first, while the application and the group still exist. The drain then runs
        // whatever the test or these deletions queued, before the application it may refer to is
        // gone.
        for (QWidget* window : application->windows()) delete window;
        MainQueue::drain();
        application.reset();
    }

    // Declared first and so destroyed last: the application is given its address in SetUp.
    RecordingDelegate delegate;
    std::unique_ptr<Application> application;
    std::unique_ptr<WindowGroup> group;
};

TEST_F(ApplicationTest, LaunchCallsTheDelegateThenOpensTheFirstWindowThenTheLinks) {
    application->finishLaunching({"tolvane://settings"});
    // Checked before the drain: the first window is opened inside finishLaunching, not by queued
    // work. The links reach the delegate by the time the queue is drained.
    EXPECT_EQ(group->windows().size(), 1u);
    MainQueue::drain();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"will", "did", "open"}));
    EXPECT_EQ(delegate.urls, std::vector<std::string>{"tolvane://settings"});
    EXPECT_EQ(group->windows().size(), 1u) << "a group with a window opens no other for links";
}

TEST_F(ApplicationTest, AnAccessoryLaunchOpensNoWindow) {
    struct : RecordingDelegate {
        // The policy changes inside the "will" callback, so the launch has to look at the policy
        // after this call and before it opens a window.
        void applicationWillFinishLaunching(Application& app) override {
            app.setActivationPolicy(ActivationPolicy::accessory);
        }
    } background;
    application->setDelegate(&background);
    application->finishLaunching({});
    EXPECT_TRUE(application->windows().empty());
}

TEST_F(ApplicationTest, ClosingTheLastWindowAsksTheDelegateOnceAndPanelsCount) {
    application->finishLaunching({});
    // Qt::Tool makes this widget a panel: it is listed among the windows and keeps the application
    // from having closed its last one, yet it cannot become main.
    auto* panel = new QWidget(nullptr, Qt::Tool);
    panel->show();
    EXPECT_TRUE(WindowKinds::isPanel(panel));
    EXPECT_FALSE(WindowKinds::canBecomeMain(panel));
    // The group's window and the panel. The group's window was shown first, so it is at the front.
    ASSERT_EQ(application->windows().size(), 2u);
    EXPECT_TRUE(WindowKinds::canBecomeMain(application->windows().front()));

    // With "no" as the answer the application goes on running, so the test can count the question
    // and see that nothing terminated.
    delegate.terminateAfterLastWindow = false;
    group->windows().front()->close();
    MainQueue::drain();
    EXPECT_TRUE(std::count(delegate.calls.begin(), delegate.calls.end(), "lastWindow") == 0)
        << "the panel is still open";
    panel->close();
    MainQueue::drain();
    EXPECT_EQ(std::count(delegate.calls.begin(), delegate.calls.end(), "lastWindow"), 1);
    EXPECT_FALSE(application->isTerminating());
    // Closing a widget without WA_DeleteOnClose merely hides it, and this one has no parent, so
    // the test still has to delete it.
    delete panel;
}

TEST_F(ApplicationTest, ALastWindowThatIsOnlyHiddenDoesNotCountAsClosed) {
    application->finishLaunching({});
    // hide() sends no close event, so the window leaves the screen without the question being
    // asked.
    group->windows().front()->hide();
    MainQueue::drain();
    EXPECT_EQ(std::count(delegate.calls.begin(), delegate.calls.end(), "lastWindow"), 0);
}

// The group owns what it built: ending it deletes each of its windows still there, shown or put
// aside, and none that was closed before is deleted twice.
TEST_F(ApplicationTest, EndingTheGroupDeletesItsWindowsHiddenOnesToo) {
    // A QPointer turns null when its object is destroyed, which lets the test see the deletions
    // without touching freed windows.
    const QPointer<QMainWindow> shown = group->openWindow();
    const QPointer<QMainWindow> hidden = group->openWindow();
    QMainWindow* closed = group->openWindow();
    hidden->hide();
    // Deleted behind the group's back: the group has to forget this window by itself, or its own
    // end would delete it again.
    delete closed;
    // The application lets go of the group before the group is destroyed, so it keeps no pointer
    // to it.
    application->setWindowGroup(nullptr);
    group.reset();
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(hidden.isNull());
}

// An owner may end the group as its window ends (a picture's window that takes its group
// along): the window under way is not deleted a second time, and the group's other windows go.
TEST_F(ApplicationTest, AGroupEndedAsItsWindowEndsLeavesThatWindowToItsOwnEnd) {
    application->setWindowGroup(nullptr);
    auto* owned = new WindowGroup("Owned", nullptr);
    QMainWindow* window = owned->openWindow();
    const QPointer<QMainWindow> other = owned->openWindow();
    // The signal comes from within the window's destructor, so the group's destructor runs nested
    // inside "delete window" below. This handler is also what frees the group.
    QObject::connect(window, &QObject::destroyed, [owned] { delete owned; });
    delete window;
    EXPECT_TRUE(other.isNull());
}

TEST_F(ApplicationTest, YesToTheLastWindowTerminatesOnce) {
    application->finishLaunching({});
    group->windows().front()->close();
    MainQueue::drain();
    EXPECT_TRUE(application->isTerminating());
    // The application is already terminating here, so this second request must not reach the
    // delegate: the count stays at 1.
    application->terminate();
    EXPECT_EQ(std::count(delegate.calls.begin(), delegate.calls.end(), "terminate"), 1);
}

TEST_F(ApplicationTest, ReopenOpensAWindowOnlyWhenNoneCanShowTheContent) {
    application->finishLaunching({});
    // A window is already open, so this reopen leaves the count at 1.
    application->reopen();
    MainQueue::drain();
    EXPECT_EQ(group->windows().size(), 1u);
    group->windows().front()->close();
    // Set after close() but before the drain: this works because the question is asked from the
    // queue, and the answer is read at that moment. The application then survives with no window,
    // and the next reopen has to open one.
    delegate.terminateAfterLastWindow = false;
    MainQueue::drain();
    application->reopen();
    MainQueue::drain();
    EXPECT_EQ(group->windows().size(), 1u);
    // False means that the delegate deals with the reopen. The window closed next is therefore not
    // replaced, and the group stays empty.
    delegate.handleReopen = false;
    group->windows().front()->close();
    MainQueue::drain();
    application->reopen();
    MainQueue::drain();
    EXPECT_TRUE(group->windows().empty()) << "the delegate said it handles the reopen itself";
    EXPECT_EQ(delegate.calls.back(), "reopen(none)");
}

TEST_F(ApplicationTest, LinksWithNoWindowOpenOneInTheRegularPolicyOnly) {
    application->setActivationPolicy(ActivationPolicy::accessory);
    application->finishLaunching({});
    // As an accessory the application opens no window for a link. The same call after the switch
    // to the regular policy opens one.
    application->openURLs({"tolvane://settings"});
    MainQueue::drain();
    EXPECT_TRUE(group->windows().empty());
    application->setActivationPolicy(ActivationPolicy::regular);
    application->openURLs({"tolvane://settings"});
    MainQueue::drain();
    EXPECT_EQ(group->windows().size(), 1u);
}

// The window manager would place a window the program does not place (one put it at the bottom
// right, over the mail client): a new window is placed by the program, centred on its screen.
TEST_F(ApplicationTest, ANewWindowOpensCentredOnItsScreen) {
    QMainWindow* window = group->openWindow();
    ASSERT_NE(window, nullptr);
    // Lets the events of showing and placing the window be handled before its geometry is read.
    QCoreApplication::processEvents();
    // Qt sets this attribute on a window that was moved by the program, which tells a placed
    // window from one left to the window manager.
    EXPECT_TRUE(window->testAttribute(Qt::WA_Moved));
    const QPoint offset =
        window->frameGeometry().center() - window->screen()->availableGeometry().center();
    // The length is |x| + |y|, which leaves a little room for rounding and frame margins: an
    // offset of (2, -3) gives 5 and passes, (4, 3) gives 7 and fails.
    EXPECT_LE(offset.manhattanLength(), 6) << offset.x() << "," << offset.y();
}

TEST_F(ApplicationTest, AccessoryPolicyHidesTheMenuBar) {
    ApplicationMenu menu(*application, "Tolvane", "1.0");
    menu.addCommandAfterAbout([](QObject* parent) {
        auto* action = new QAction("Check for Updates…", parent);
        action->setObjectName("checkCommand");
        return action;
    });
    // Has to be set before the launch, which opens the first window and so needs the decorator to
    // give it a menu bar.
    group->setDecorator([&](QMainWindow& window) { menu.install(window); });
    application->finishLaunching({});
    auto* window = group->windows().front();
    auto* appMenu = window->menuBar()->findChild<QMenu*>("applicationMenu");
    ASSERT_TRUE(appMenu);
    std::vector<QString> names;
    for (QAction* action : appMenu->actions()) names.push_back(action->objectName());
    // The added command sits right after About and moves Quit to index 3. The entry at index 2 is
    // counted but not examined.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "aboutCommand");
    EXPECT_EQ(names[1], "checkCommand");
    EXPECT_EQ(names[3], "quitCommand");
    EXPECT_TRUE(window->menuBar()->isVisible());
    application->setActivationPolicy(ActivationPolicy::accessory);
    EXPECT_FALSE(window->menuBar()->isVisible());

    // The action is triggered directly, so quitting works while the menu bar that holds it is
    // hidden.
    appMenu->actions()[3]->trigger();
    EXPECT_TRUE(application->isTerminating());
}

// The setup panel hides the main window while the application is an accessory and brings it back
// after the policy is regular again: the window comes back with its menu bar.
TEST_F(ApplicationTest, AWindowHiddenWhileAnAccessoryComesBackWithItsMenuBar) {
    ApplicationMenu menu(*application, "Tolvane", "1.0");
    group->setDecorator([&](QMainWindow& window) { menu.install(window); });
    application->finishLaunching({});
    auto* window = group->windows().front();
    application->setActivationPolicy(ActivationPolicy::accessory);
    window->hide();
    // The policy becomes regular while the window is still hidden, so the menu bar's state has to
    // be restored for a window that is not on screen.
    application->setActivationPolicy(ActivationPolicy::regular);
    window->show();
    // isVisible() is false for a child of a hidden window whatever its own state, so this can be
    // asked only after show().
    EXPECT_TRUE(window->menuBar()->isVisible());
}

TEST_F(ApplicationTest, CtrlQQuitsFromEveryWindowOfTheApplication) {
    ApplicationMenu menu(*application, "Tolvane", "1.0");
    group->setDecorator([&](QMainWindow& window) { menu.install(window); });
    application->finishLaunching({});
    auto* window = group->windows().front();
    // A sheet over the window, with a text field that has the focus: the window's menu shortcut
    // does not reach it.
    auto* sheet = new QDialog(window);
    auto* field = new QLineEdit(sheet);
    sheet->open();
    field->setFocus();
    // The keys are sent straight to the field, so the test does not depend on the offscreen
    // platform activating the sheet.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    QApplication::sendEvent(field, &other);
    EXPECT_FALSE(application->isTerminating()) << "only Ctrl+Q quits";
    // A line edit inserts the text carried by the event, not the key code, so "q" has to be given
    // for the field to show it.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    QApplication::sendEvent(field, &plain);
    EXPECT_FALSE(application->isTerminating());
    EXPECT_EQ(field->text(), "q");

    QKeyEvent quit(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    QApplication::sendEvent(field, &quit);
    EXPECT_TRUE(application->isTerminating());
    EXPECT_EQ(std::count(delegate.calls.begin(), delegate.calls.end(), "terminate"), 1);
    // The sheet is a child of the window. Deleting it here keeps TearDown, which deletes the
    // listed windows one by one, from meeting a sheet that already went with its parent.
    delete sheet;
}

TEST_F(ApplicationTest, WindowsAreListedInTheOrderTheyWereShown) {
    auto* first = new QWidget;
    auto* second = new QWidget;
    // Shown in the reverse of the order they were created in, so a list kept by creation would
    // fail here.
    second->show();
    first->show();
    auto windows = application->windows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0], second);
    EXPECT_EQ(windows[1], first);
    delete first;
    delete second;
}

}  // namespace
}  // namespace tolvane
