/*
 * Runs the application's wiring offscreen and checks which window counts as the main one, what a
 * reopen does, and when closing the window ends the program. A test calls launch, acts through the
 * window group, the application or the setup panel, then lets queued work run with settle before
 * looking at the result. The quit tests also set a download's status and move time on with
 * advance, because a close during a download leaves a task that waits instead of quitting at once.
 * That task's outcome tells apart a quit, a reopened window, a changed policy and a cancelled
 * wait.
 */
#include <QMainWindow>

#include "app/setup/mail_setup_panel.h"
#include "app/shell/background_launcher.h"
#include "app/shell/quit_after_downloads_task.h"
#include "app/shell/tests/tolvane_app_fixture.h"
#include "app/shell/tolvane_window_store.h"
#include "platform/appkit/window_kinds.h"
#include "platform/foundation/logger.h"

namespace tolvane {
namespace {

class MainWindowTest : public TolvaneAppFixture {
  protected:
    void SetUp() override {
        // The base fixture is set up first, and onboarding is finished before a test body can call
        // launch.
        TolvaneAppFixture::SetUp();
        finishOnboarding();
    }

    // The assertion guards front() on an empty list; being fatal, it leaves this helper but not
    // the calling test. After the return, the work queued by the close has run.
    void closeMainWindow() {
        ASSERT_FALSE(groupWindows().empty());
        groupWindows().front()->close();
        settle();
    }
    // No task also reads as waiting, so that value alone does not show that a task exists; the
    // tests that expect it check isTerminating as well.
    QuitAfterDownloadsTask::Outcome quitOutcome() {
        return app->delegate().quitTask() ? app->delegate().quitTask()->outcome()
                                          : QuitAfterDownloadsTask::Outcome::waiting;
    }
};

TEST(MainWindowAmongTest, MainWindowPassesOverPanels) {
    test_support::ensureOffscreenApplication();
    QWidget panel(nullptr, Qt::Tool);
    QWidget popup(nullptr, Qt::Popup);
    QWidget main;
    // The panel and the popup stand before the main window, so picking the first entry would fail
    // here.
    EXPECT_EQ(mainWindowAmong({&panel, &popup, &main}), &main);
    EXPECT_EQ(mainWindowAmong({&panel, &popup}), nullptr);
    EXPECT_EQ(mainWindowAmong({}), nullptr);
}

TEST_F(MainWindowTest, ASecondWindowOfTheGroupIsClosedAndTheFirstStaysMain) {
    launch();
    QMainWindow* first = groupWindows().front();
    // Capturing starts after launch, so just the messages caused by the second window are counted.
    LogCapture log;
    app->windowGroup().openWindow();
    // The extra window is not closed inside openWindow: both exist until settle runs the queued
    // work, which is why the logged count is 2.
    EXPECT_EQ(groupWindows().size(), 2u);
    settle();
    ASSERT_EQ(groupWindows().size(), 1u);
    EXPECT_EQ(groupWindows().front(), first);
    EXPECT_EQ(app->windowStore().mainWindow(), first);
    EXPECT_EQ(log.matching("Closing extra window (count=2)").size(), 1u);
}

TEST_F(MainWindowTest, ANewWindowAfterTheOldOneClosedBecomesMain) {
    launch();
    downloads.setStatusForTesting("es",
                                  LanguageDownloads::Status::downloading);  // keeps it running
    closeMainWindow();
    // The store lets go of the closed window before a new one exists, so nobody is handed a
    // pointer to the old one.
    EXPECT_EQ(app->windowStore().mainWindow(), nullptr);
    application().reopen();
    settle();
    ASSERT_EQ(groupWindows().size(), 1u);
    EXPECT_EQ(app->windowStore().mainWindow(), groupWindows().front());
}

TEST_F(MainWindowTest, ClosingTheMainWindowWithNoDownloadQuits) {
    launch();
    closeMainWindow();
    EXPECT_TRUE(application().isTerminating());
}

TEST_F(MainWindowTest, QuittingWaitsForDownloadsThenQuitsTwoToFiveSecondsAfterTheyEnd) {
    launch();
    downloads.setStatusForTesting("es", LanguageDownloads::Status::downloading);
    closeMainWindow();
    EXPECT_FALSE(application().isTerminating());
    EXPECT_EQ(quitOutcome(), QuitAfterDownloadsTask::Outcome::waiting);
    advance(100);
    downloads.setStatusForTesting("es", LanguageDownloads::Status::ready);  // ends at t = 100
    // Time is now 103.5. The quit is due at 104, two seconds after the check at 102, so the next
    // step to 105 passes it.
    advance(3.5);  // the check at 102 finds none
    EXPECT_FALSE(application().isTerminating());
    advance(1.5);  // 2 s after that check
    EXPECT_TRUE(application().isTerminating());
    EXPECT_EQ(quitOutcome(), QuitAfterDownloadsTask::Outcome::quit);
}

// A download started in the settings window holds the quit as one started in onboarding does,
// so it can finish and be reported before the program ends, though its tracker lists no code.
TEST_F(MainWindowTest, QuittingWaitsForADownloadStartedInTheSettingsWindow) {
    launch();
    TranslationSettingsStore& store = app->translationStore();
    // A language none of the settings' availability checks asks about, so only the test ends it.
    const auto request = store.startDownload("is", "settings");
    // Stops the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(request);
    store.downloads().requestReturned(*request, std::nullopt);
    ASSERT_EQ(store.downloadingCode(), "is");
    EXPECT_FALSE(LanguageDownloads::anyDownloading()) << "the store's tracker lists no code";
    closeMainWindow();
    EXPECT_FALSE(application().isTerminating());
    EXPECT_EQ(quitOutcome(), QuitAfterDownloadsTask::Outcome::waiting);
    // Ten seconds is longer than the five within which a quit follows the end of a download, so
    // still running here means that the download holds it.
    advance(10);
    EXPECT_FALSE(application().isTerminating());
    store.downloads().answer("is", LanguageAvailability::Status::installed);
    advance(5);
    EXPECT_TRUE(application().isTerminating());
    EXPECT_EQ(quitOutcome(), QuitAfterDownloadsTask::Outcome::quit);
}

TEST_F(MainWindowTest, AStalledDownloadQuitsAtTheLatestAbout305SecondsAfterTheWindowClosed) {
    launch();
    // A download that is merely requested holds the quit too, and nothing in this test ever ends
    // it.
    downloads.setStatusForTesting("es", LanguageDownloads::Status::requested);
    closeMainWindow();
    LogCapture log;
    // The wait lasts 300 s and the quit follows a little later: at 301 the program still runs, at
    // 305 it is ending.
    advance(301);
    EXPECT_FALSE(application().isTerminating());
    advance(4);
    EXPECT_TRUE(application().isTerminating());
    EXPECT_EQ(log.matching("Downloads finished after the window closed: quitting").size(), 1u);
}

TEST_F(MainWindowTest, OpeningTheApplicationDuringTheWaitEndsTheTaskWithoutQuitting) {
    launch();
    downloads.setStatusForTesting("es", LanguageDownloads::Status::downloading);
    closeMainWindow();
    advance(30);
    application().reopen();
    settle();
    ASSERT_EQ(groupWindows().size(), 1u);
    downloads.setStatusForTesting("es", LanguageDownloads::Status::ready);
    // Goes past both the quit that would follow the finished download and the 300 s limit, so
    // neither can still end the program.
    advance(400);
    EXPECT_FALSE(application().isTerminating());
    EXPECT_EQ(quitOutcome(), QuitAfterDownloadsTask::Outcome::windowOpened);
}

TEST_F(MainWindowTest, ClosingAgainStartsANewWaitAndCancelsTheOldOne) {
    launch();
    downloads.setStatusForTesting("es", LanguageDownloads::Status::downloading);
    closeMainWindow();
    // Kept so that its outcome can be read after the delegate has moved on to another task.
    auto firstTask = app->delegate().quitTask();
    advance(200);
    application().reopen();
    settle();
    closeMainWindow();  // t = 200: a new 300 s wait
    // No time passes between the reopening and the second close, so the first task ends as
    // cancelled and not as windowOpened.
    EXPECT_EQ(firstTask->outcome(), QuitAfterDownloadsTask::Outcome::cancelled);
    EXPECT_NE(app->delegate().quitTask(), firstTask);
    // Time is now 450: the first wait would have ended at 300, the second ends at 500. The 60 s
    // below lead to 510, past the second.
    advance(250);  // past the first deadline
    EXPECT_FALSE(application().isTerminating());
    advance(60);
    EXPECT_TRUE(application().isTerminating());
}

TEST_F(MainWindowTest, ClosingAgainWithNoDownloadQuitsAtOnce) {
    launch();
    downloads.setStatusForTesting("es", LanguageDownloads::Status::downloading);
    closeMainWindow();
    advance(10);
    application().reopen();
    settle();
    downloads.setStatusForTesting("es", LanguageDownloads::Status::ready);
    closeMainWindow();
    // Checked without advancing the time: the earlier wait leaves no delay behind once no download
    // is running.
    EXPECT_TRUE(application().isTerminating());
}

TEST_F(MainWindowTest, AChangedPolicyDuringTheWaitEndsItWithoutQuitting) {
    launch();
    downloads.setStatusForTesting("es", LanguageDownloads::Status::downloading);
    closeMainWindow();
    application().setActivationPolicy(ActivationPolicy::accessory);
    // With the download over, ten seconds would be enough for a quit under the regular policy, so
    // the changed policy is what prevents it.
    downloads.setStatusForTesting("es", LanguageDownloads::Status::ready);
    advance(10);
    EXPECT_FALSE(application().isTerminating());
    EXPECT_EQ(quitOutcome(), QuitAfterDownloadsTask::Outcome::policyChanged);
}

TEST_F(MainWindowTest, TheAccessoryPolicyNeverQuitsWithTheLastWindow) {
    launch();
    application().setActivationPolicy(ActivationPolicy::accessory);
    closeMainWindow();
    EXPECT_FALSE(application().isTerminating());
    // Under this policy no waiting task is even created, so there is nothing that could quit
    // later.
    EXPECT_FALSE(app->delegate().quitTask());
}

TEST_F(MainWindowTest, ReopenWhileTheMainWindowExistsOpensNoSecondWindow) {
    launch();
    QMainWindow* window = groupWindows().front();
    application().reopen();
    settle();
    ASSERT_EQ(groupWindows().size(), 1u);
    EXPECT_EQ(groupWindows().front(), window);
}

TEST_F(MainWindowTest, ReopenWhileTheSetupPanelIsShownClosesItAndShowsTheMainWindow) {
    launch();
    app->mailSetupPanel().show();
    // Showing the panel switches the policy to accessory; the reopen below has to switch it back
    // as well as close the panel.
    EXPECT_EQ(application().activationPolicy(), ActivationPolicy::accessory);
    application().reopen();
    settle();
    EXPECT_FALSE(app->mailSetupPanel().isShown());
    EXPECT_FALSE(app->mailSetupPanel().panel()->isVisible());
    EXPECT_EQ(application().activationPolicy(), ActivationPolicy::regular);
    ASSERT_EQ(groupWindows().size(), 1u);
    EXPECT_TRUE(groupWindows().front()->isVisible());
}

TEST_F(MainWindowTest, EnteringTheBackgroundClosesTheMainWindowButLeavesPanels) {
    launch();
    app->mailSetupPanel().show();
    BackgroundLauncher::enterBackground(application());
    settle();
    EXPECT_TRUE(groupWindows().empty());
    EXPECT_TRUE(app->mailSetupPanel().panel()->isVisible());
    EXPECT_FALSE(application().isTerminating());
}

TEST_F(MainWindowTest, ActivateOnARegularApplicationDoesNotActivateIt) {
    launch();
    // Made inactive first, so that isActive shows what activate did and not the state left by
    // launch.
    application().setActive(false);
    BackgroundLauncher::activate(application());
    EXPECT_FALSE(application().isActive());
    // For an accessory application the same call does both: it activates it and makes it regular
    // again.
    application().setActivationPolicy(ActivationPolicy::accessory);
    BackgroundLauncher::activate(application());
    EXPECT_TRUE(application().isActive());
    EXPECT_EQ(application().activationPolicy(), ActivationPolicy::regular);
}

TEST_F(MainWindowTest, WindowOperationsBeforeAnyWindowRegistered) {
    // Started this way the application has no main window yet, which is the case both store calls
    // must bear.
    launch({"--launched-at-login"});
    auto* other = new QWidget;
    other->show();
    app->windowStore().closeOtherWindows();
    EXPECT_TRUE(other->isVisible()) << "no main window: nothing is closed";
    app->windowStore().showMainWindow();
    EXPECT_TRUE(other->isVisible());
    // The test owns this widget and deletes it here, so that the last call meets no window at all.
    delete other;
    app->windowStore().showMainWindow();  // no window at all: nothing happens
}

}  // namespace
}  // namespace tolvane
