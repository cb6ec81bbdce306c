/*
 * Follows an update from the decision to start the updater, through a check and download, to the
 * replaced bundle and the relaunch. The UpdaterTest cases set the fixture's state, make an
 * updater, trigger a check by hand or by fake time, and then read what the hooks and the driver
 * recorded. Fake time only makes a check due: the main queue must be drained to start it, and the
 * event loop must run for the real loopback traffic to finish. The last two tests need no fixture
 * and look at the build's configuration and at a path calculation.
 */
#include "app/shell/updater.h"

#include <gtest/gtest.h>

#include "app/shell/application_relauncher.h"
#include "app/shell/check_for_updates_command.h"
#include "app/shell/tests/updater_fixture.h"
#include "platform/foundation/bundle.h"
#include "platform/updates/update_configuration.h"

namespace tolvane {
namespace {

using test_support::UpdaterFixture;

class UpdaterTest : public ::testing::Test {
  protected:
    // Declared before `f`, whose prefix lies inside this directory: it is created first and
    // removed last.
    test_support::TemporaryHome home;
    UpdaterFixture f{home.root() / "prefix"};
};

TEST_F(UpdaterTest, APlaceholderOrMissingKeyNeverStartsTheUpdater) {
    for (const char* key : {"", "REPLACE_WITH_PUBLIC_KEY", "REPLACE_ME"}) {
        auto updater = f.make(std::string(key));
        EXPECT_FALSE(Updater::isFeedConfigured({"https://e/appcast.xml", key})) << key;
        EXPECT_FALSE(updater->isStarted()) << key;
        // Three days of fake time, 259,200 seconds, then a drain: a schedule running by mistake
        // would get its chance to send a request.
        f.clock->advance(3 * 86'400.0);
        MainQueue::drain();
        EXPECT_FALSE(updater->canCheckForUpdates()) << key;
        EXPECT_TRUE(f.updateServer->requests().empty()) << key;
    }
    // The same fixture with its own key does start, so the key is what held the others back.
    auto updater = f.make();
    EXPECT_TRUE(updater->isStarted());
    EXPECT_TRUE(updater->canCheckForUpdates());
}

TEST_F(UpdaterTest, TheMenuCommandRecordsActivatesAndChecks) {
    auto updater = f.make();
    QObject parent;
    QAction* action = CheckForUpdatesCommand::makeAction(*updater, &parent);
    EXPECT_EQ(action->text(), QString::fromUtf8("Check for Updates…"));
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    // The event and the activation are expected straight after the trigger, before any queued work
    // runs.
    ASSERT_EQ(f.tracked.size(), 1u);
    EXPECT_EQ(f.tracked[0].first, "update_check");
    EXPECT_EQ(f.tracked[0].second, (PropertyValue::Dictionary{{"source", PropertyValue("menu")}}));
    EXPECT_EQ(f.activations, 1);
    // The action's enabled state is read only after the queue has run.
    MainQueue::drain();
    EXPECT_FALSE(action->isEnabled());  // a check is running
    f.waitForSessionEnd();
    EXPECT_TRUE(action->isEnabled());
    // A check the user started brings no extra activation when the update is shown.
    EXPECT_EQ(f.driver->activationsWhenShown, std::vector<int>{1});
    EXPECT_EQ(f.driver->userInitiated, std::vector<bool>{true});
    EXPECT_EQ(f.activations, 1);
}

TEST_F(UpdaterTest, AScheduledFindBringsTheApplicationForwardBeforeShowingIt) {
    // Equal to the `currentVersion` given in make(). The feed is built per request, so the change
    // to 1.1.0 further down takes effect at the next check.
    f.item.version = "1.0.0";  // first nothing new
    auto updater = f.make();
    f.clock->advance(StandardUpdaterController::firstScheduledCheckDelay);
    MainQueue::drain();
    f.waitForSessionEnd();
    EXPECT_EQ(f.activations, 0);  // nothing to show, nothing activated
    f.item.version = "1.1.0";
    f.clock->advance(StandardUpdaterController::scheduledCheckInterval);
    MainQueue::drain();
    // Waits for the find itself, not the session's end, so that the checks below look at the
    // moment of showing.
    ASSERT_TRUE(test_support::runEventLoopUntil([&] { return !f.driver->found.empty(); }));
    EXPECT_EQ(f.driver->userInitiated, std::vector<bool>{false});
    // The count was 0 after the first check, so the 1 seen by the driver is the activation made
    // for this find.
    EXPECT_EQ(f.driver->activationsWhenShown, std::vector<int>{1});
    f.waitForSessionEnd();
}

TEST_F(UpdaterTest, WithoutMailTheUpdateInstallsAndRelaunchesAtOnce) {
    auto updater = f.make();
    updater->checkForUpdates();
    f.waitForSessionEnd();
    EXPECT_TRUE(f.alerts.empty());
    // `update_check` is recorded by the menu command; calling checkForUpdates() directly records
    // nothing.
    EXPECT_TRUE(f.tracked.empty());
    EXPECT_EQ(f.installedVersion(), "file:1.1.0");
    ASSERT_EQ(f.relaunched.size(), 1u);
    EXPECT_EQ(f.relaunched[0], f.bundle);
}

TEST_F(UpdaterTest, WhileMailRunsTheRelaunchWaitsForTheRestartMailAlert) {
    f.mailRunning = true;
    auto updater = f.make();
    updater->checkForUpdates();
    // Waiting for the session's end would not work here, as the session stays open until the alert
    // is closed.
    ASSERT_TRUE(test_support::runEventLoopUntil([&] { return !f.alerts.empty(); }));
    EXPECT_EQ(f.alerts[0].messageText, "Restart Mail after this update");
    EXPECT_EQ(f.alerts[0].buttonTitle, "Install Update");
    EXPECT_NE(f.alerts[0].informativeText.find("Mail → Settings → Extensions"), std::string::npos);
    ASSERT_EQ(f.tracked.size(), 1u);
    EXPECT_EQ(f.tracked[0].first, "update_mail_notice");
    EXPECT_TRUE(f.tracked[0].second.empty());
    EXPECT_EQ(f.activations, 2);  // the check, then the alert

    // Nothing is replaced or relaunched while the alert is open.
    for (int i = 0; i < 5; ++i) MainQueue::drain();
    EXPECT_EQ(f.installedVersion(), "file:1.0.0");
    EXPECT_TRUE(f.relaunched.empty());
    // The waiting session still counts as running, so no second check can begin beside it.
    EXPECT_FALSE(updater->canCheckForUpdates());

    f.closeAlert();
    f.closeAlert();  // a second close changes nothing
    // Closing the alert lets the installation go on through the main queue; one drain is enough to
    // see the new version on disk.
    MainQueue::drain();
    EXPECT_EQ(f.installedVersion(), "file:1.1.0");
    EXPECT_EQ(f.relaunched.size(), 1u);
    f.waitForSessionEnd();
}

TEST(UpdaterConfigurationTest, TheBuildsInformationFileKeepsUpdatingOffByDefault) {
    const auto configuration = UpdateConfiguration::load(Bundle::application().bundlePath());
    EXPECT_TRUE(configuration.feedURL.starts_with("https://")) << configuration.feedURL;
    ASSERT_FALSE(configuration.publicKey.empty());
    // A build given a real key skips this part; the feed address and the presence of a key are
    // still checked.
    if (configuration.publicKey == "REPLACE_WITH_PUBLIC_KEY") {
        EXPECT_FALSE(Updater::isFeedConfigured(configuration));
    }
}

TEST(ApplicationRelauncherTest, FindsTheProgramAtTheSamePlaceInTheNewBundle) {
    const std::filesystem::path bundle = "/opt/t/lib/tolvane/Tolvane.app";
    // Linux adds " (deleted)" to the path of a running program whose file was replaced. The suffix
    // is dropped and the rest, `bin/Tolvane`, is placed under the new bundle.
    EXPECT_EQ(ApplicationRelauncher::programInBundle(
                  "/opt/t/lib/tolvane/Tolvane.app/bin/Tolvane (deleted)", bundle),
              bundle / "bin/Tolvane");
    // A program outside the bundle has no counterpart in it, so the result is empty.
    EXPECT_EQ(ApplicationRelauncher::programInBundle("/usr/bin/other", bundle), std::nullopt);
}

}  // namespace
}  // namespace tolvane
