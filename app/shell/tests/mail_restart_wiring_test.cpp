/*
 * Checks that the application connects its translation store to the mail client's restart rule and
 * to the restart itself. A fake client supplies the start time, the answer to a quit request and
 * the outcome of a launch, while the extension's last sighting comes through the shared suite. The
 * store evaluates the rule on a sync tick; the restart then advances by polls on the application's
 * clock, which the tests move by hand.
 */
#include <gtest/gtest.h>

#include "app/settings/translation_settings_store.h"
#include "app/setup/tests/fake_mail_client.h"
#include "app/shell/tests/tolvane_app_fixture.h"
#include "shared/extension_status.h"

namespace tolvane {
namespace {

// Turns small round numbers into dates. Only their order matters: the client starts at 1000 and
// the install is at 2000.
Date at(double seconds) {
    return Date::fromTimeIntervalSince1970(seconds);
}

// The application hands the store the mail client's restart rule and its restart.
class MailRestartWiringTest : public TolvaneAppFixture {
  protected:
    void SetUp() override {
        TolvaneAppFixture::SetUp();
        fake = std::make_shared<test_support::FakeMailClient>();
        fake->startTime = 1'000;
        mailClient = fake;
        // Reads the field on every call, so a test can change the install date while the
        // application is running.
        installDate = [this] { return install; };
        finishOnboarding();
    }
    // With no date a record is still written, just without a last sighting. That stands for an
    // extension that has never been seen.
    void writeLastSeen(std::optional<Date> lastSeen) {
        ExtensionStatus status;
        status.lastSeen = lastSeen;
        const std::string json = *status.toJSON();
        shared->set(ExtensionStatus::defaultsKey, Data(json.begin(), json.end()));
    }

    // The restart polls every 0.25 s on the application's clock.
    void poll(int times) {
        // Moves one interval at a time and lets pending work finish after each, so that every poll
        // can run and arrange the next. One large jump might not give the same number of polls.
        for (int i = 0; i < times; ++i) {
            clock->advance(MailLink::restartPollInterval);
            settle();
        }
    }

    std::shared_ptr<test_support::FakeMailClient> fake;
    std::optional<Date> install = at(2'000);
};

TEST_F(MailRestartWiringTest, TheStoreSaysTheMailClientNeedsARestartByTheMailLinkRule) {
    struct Case {
        const char* what;
        bool mailRunning;
        std::optional<double> lastSeen;
        std::optional<double> installedAt;
        bool needed;
    };
    // A restart is needed when a running client started before the install and the extension was
    // last seen before it too: 1000 and 1500 are both below 2000. A sighting at 2500 shows that
    // the new extension is already loaded, and an unknown date gives no ground to ask.
    const Case cases[] = {
        {"started before the install, extension last seen before it", true, 1'500, 2'000, true},
        {"extension seen after the install", true, 2'500, 2'000, false},
        {"mail client not running", false, 1'500, 2'000, false},
        {"extension never seen", true, std::nullopt, 2'000, false},
        {"install date unknown", true, 1'500, std::nullopt, false},
    };
    launch();
    for (const Case& c : cases) {
        fake->running = c.mailRunning;
        install = c.installedAt ? std::optional<Date>(at(*c.installedAt)) : std::nullopt;
        writeLastSeen(c.lastSeen ? std::optional<Date>(at(*c.lastSeen)) : std::nullopt);
        // All rows share one running application, so the tick is what makes the store judge the
        // new values.
        app->translationStore().syncTick();
        settle();
        EXPECT_EQ(app->translationStore().mailNeedsRestart(), c.needed) << c.what;
    }
}

TEST_F(MailRestartWiringTest, QuitAndReopenRestartsTheMailClientAndReportsAFailedReopen) {
    struct Case {
        const char* what;
        MailLink::MailClient::QuitAnswer quit;
        bool launchWorks;
        size_t launches;
        std::string result;
        bool needsUser;
    };
    using Quit = MailLink::MailClient::QuitAnswer;
    const Case cases[] = {
        {"quits after a few polls and starts again", Quit::accepted, true, 1, "restarted", false},
        {"quits but cannot be started again", Quit::accepted, false, 1, "needs_user", false},
        {"refuses to quit while the restart is still needed", Quit::refused, true, 0, "needs_user",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> results;
        track = [&](const std::string& event, const PropertyValue::Dictionary& properties) {
            if (event == "restart_mail")
                results.push_back(*properties.at("result").get<std::string>());
        };
        // A fresh client for every case starts the counts of quits and launches at zero. It is
        // installed before launch() so that the new application uses it.
        fake = std::make_shared<test_support::FakeMailClient>();
        fake->startTime = 1'000;
        fake->runningChecksBeforeGone = 3;
        fake->quitAnswer = c.quit;
        fake->launchWorks = c.launchWorks;
        mailClient = fake;
        writeLastSeen(at(1'500));  // before the install: a restart is needed
        launch();
        auto& store = app->translationStore();
        store.syncTick();
        settle();
        ASSERT_TRUE(store.mailNeedsRestart());
        store.quitAndReopenMail("settings");
        settle();
        // Eight polls leave room for the three checks during which the client still counts as
        // running, and for the launch after them.
        poll(8);  // the polls wait on the application's clock
        EXPECT_EQ(fake->quitRequests, 1);
        EXPECT_EQ(fake->launches.size(), c.launches);
        EXPECT_FALSE(store.restartingMail());
        EXPECT_EQ(results, std::vector<std::string>{c.result}) << "a failed reopen is no success";
        // The reported result alone does not decide this. Both failures report "needs_user", but
        // only the refused quit sets the flag; after a failed launch it stays false.
        EXPECT_EQ(store.restartNeedsUser(), c.needsUser);
        // Ends this application before the next case, while the list that the tracking callback
        // writes to still exists.
        app.reset();
        settle();
    }
}

}  // namespace
}  // namespace tolvane
