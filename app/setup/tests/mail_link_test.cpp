/*
 * Checks MailLink's restart rule, its dates and its restart sequence, first with FakeMailClient
 * and fake time, then with a real mail process. A restart asks a running client to quit, looks
 * repeatedly until it is gone or the time is up, launches it again and reports one outcome. That
 * report arrives on the main queue, so it is seen only after a drain: the fake tests drain once,
 * while the tests that wait for the real process keep draining in waitFor().
 */
#include "app/setup/mail_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/setup/tests/fake_mail_client.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

using MailLink::RestartOutcome;
using test_support::FakeMailClient;
using QuitAnswer = MailLink::MailClient::QuitAnswer;

Date at(double seconds) {
    return Date::fromTimeIntervalSince1970(seconds);
}

// A restart is needed only when both the launch and the last sighting lie strictly before the
// install. With the install at 1000, a launch at 999 seen at 999.5 needs one; a launch or a
// sighting at exactly 1000 does not. If one of the three dates is missing the answer is no.
TEST(MailLinkTest, RestartRule) {
    const Date install = at(1000);
    struct Case {
        const char* name;
        std::optional<Date> launch, installed, lastSeen;
        bool needsRestart;
    };
    const Case cases[] = {
        {"launched and seen before the update", at(999), install, at(999.5), true},
        {"launched at the install instant", at(1000), install, at(999), false},
        {"seen after the update", at(500), install, at(1001), false},
        {"seen at the install instant", at(500), install, at(1000), false},
        {"no status record yet", at(999), install, std::nullopt, false},
        {"mail not running", std::nullopt, install, at(999), false},
        {"install date unknown", at(999), std::nullopt, at(999), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MailLink::needsRestart(c.launch, c.installed, c.lastSeen), c.needsRestart)
            << c.name;
    }
}

TEST(MailLinkTest, InstallDateIsTheLaterOfCreationAndModification) {
    test_support::TemporaryHome home;
    const auto bundle = home.root() / "Tolvane.app";
    std::filesystem::create_directories(bundle);
    // A creation time can't be set through this call, so the test moves the modification time far
    // past it instead. The expected date can then come only from the modification. UTIME_OMIT
    // leaves the access time alone.
    const timespec times[2] = {{0, UTIME_OMIT}, {4'000'000'000, 0}};  // modified in the future
    ASSERT_EQ(utimensat(AT_FDCWD, bundle.c_str(), times, 0), 0);
    EXPECT_EQ(MailLink::installDate(bundle), at(4'000'000'000));
    EXPECT_EQ(MailLink::installDate(home.root() / "missing.app"), std::nullopt);
}

TEST(MailLinkTest, LaunchDateComesFromTheClientThatAnswersToTheMailIdentifier) {
    FakeMailClient client;
    EXPECT_EQ(MailLink::mailLaunchDate(client), at(client.startTime));
    EXPECT_TRUE(MailLink::isMailRunning(client));
    client.startTime = 0;  // no start time: counts as not running
    EXPECT_FALSE(MailLink::isMailRunning(client));
    client.running = false;
    EXPECT_EQ(MailLink::mailLaunchDate(client), std::nullopt);
}

struct RestartCase {
    const char* name;
    bool running;
    QuitAnswer answer;
    int runningChecksBeforeGone;
    bool launchWorks;
    RestartOutcome outcome;
    double waited;  // fake seconds
    size_t launches;
};

// The first look follows the quit at once, then up to 40 waits of 0.25 s come between looks. A
// count of 39 is gone at the 40th look, after 39 waits or 9.75 s; a count of 40 is gone at the
// 41st and last look, at 10 s. A count of 1000 outlasts them all, and then nothing is launched, so
// no second instance starts beside the old one.
TEST(MailLinkTest, RestartQuitsPolitelyWaitsAtMostFortyQuarterSecondsAndReopens) {
    const RestartCase cases[] = {
        {"quits at once", true, QuitAnswer::accepted, 0, true, RestartOutcome::restarted, 0, 1},
        {"quits after 9.75 s", true, QuitAnswer::accepted, 39, true, RestartOutcome::restarted,
         9.75, 1},
        {"gone at the last look after 10 s", true, QuitAnswer::accepted, 40, true,
         RestartOutcome::restarted, 10, 1},
        {"still running after 10 s", true, QuitAnswer::accepted, 1000, true,
         RestartOutcome::stillRunning, 10, 0},
        {"refuses", true, QuitAnswer::refused, 0, true, RestartOutcome::refused, 0, 0},
        {"not running: only opened", false, QuitAnswer::accepted, 0, true,
         RestartOutcome::restarted, 0, 1},
        {"quit but cannot be reopened", true, QuitAnswer::accepted, 0, false,
         RestartOutcome::reopenFailed, 0, 1},
        {"not running and cannot be opened", false, QuitAnswer::accepted, 0, false,
         RestartOutcome::reopenFailed, 0, 1},
    };
    for (const auto& c : cases) {
        auto clock = std::make_shared<FakeClock>();
        // Lets the fake time move on by itself whenever the restart waits, so the single drain
        // below runs through all the waits.
        clock->setAutoAdvance(true);
        FakeMailClient client;
        client.running = c.running;
        client.quitAnswer = c.answer;
        client.runningChecksBeforeGone = c.runningChecksBeforeGone;
        client.launchWorks = c.launchWorks;
        const MonotonicTime started = clock->monotonicNow();
        std::optional<RestartOutcome> outcome;
        MailLink::restartMail(client, clock, [&](RestartOutcome o) { outcome = o; });
        EXPECT_FALSE(outcome) << c.name << ": answers on the main queue, not inside the call";
        MainQueue::drain();
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(*outcome, c.outcome) << c.name;
        EXPECT_EQ(clock->monotonicNow() - started, secondsToMonotonic(c.waited)) << c.name;
        EXPECT_EQ(client.launches.size(), c.launches) << c.name;
        // A client that isn't running is never asked to quit; the restart goes straight to the
        // launch.
        EXPECT_EQ(client.quitRequests, c.running ? 1 : 0) << c.name;
    }
}

TEST(MailLinkTest, AFailedReopenIsNoSuccessAndNeedsTheUser) {
    EXPECT_STREQ(MailLink::resultKey(RestartOutcome::restarted), "restarted");
    for (auto outcome :
         {RestartOutcome::refused, RestartOutcome::stillRunning, RestartOutcome::reopenFailed}) {
        EXPECT_FALSE(MailLink::succeeded(outcome));
        EXPECT_STREQ(MailLink::resultKey(outcome), "needs_user");
    }
}

// The real mail client, started by the test in a temporary home, offscreen.
class RealMailClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The mail process inherits the environment when it is launched, so both variables have to
        // be settled before that.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("TOLVANE_MAIL_QUIT_TEST");
        std::filesystem::create_directories(home_.root() / "run");
        // create_directories leaves the mode to the umask; this makes the directory the owner's
        // alone whatever the umask is.
        chmod((home_.root() / "run").c_str(), 0700);
        client_ = MailLink::makeMailClient(std::filesystem::path(TOLVANE_TEST_APPLICATIONS_DIR) /
                                           "Tolvane.app");
    }
    void TearDown() override {
        unsetenv("TOLVANE_MAIL_QUIT_TEST");
        // Whatever the test left running is ended by its process id (it may refuse to quit).
        if (auto info = client_->info()) kill(static_cast<pid_t>(info->processIdentifier), SIGTERM);
        // The process has to be gone before home_ is destroyed, and before the next test expects
        // to find no client running.
        waitFor([&] { return !MailLink::isMailRunning(*client_); });
    }

    // Waits for the real process (up to 20 s), keeping the main queue going.
    template <typename Condition>
    static bool waitFor(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            // Drained before the condition is checked, because many conditions wait for something
            // that a queued block sets. A steady clock keeps the limit independent of changes to
            // the system time.
            MainQueue::drain();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    RestartOutcome restart() {
        std::optional<RestartOutcome> outcome;
        MailLink::restartMail(*client_, Clock::makeReal(), [&](RestartOutcome o) { outcome = o; });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        // After a timeout the failure is already recorded and this value only fills in. The tests
        // that call restart() expect a different outcome, so they fail as well.
        return outcome.value_or(RestartOutcome::stillRunning);
    }

    void startMail(const char* quitTest = nullptr) {
        // The variable stays set after the launch, so a client started later by a restart inherits
        // it too unless the test unsets it first.
        if (quitTest) setenv("TOLVANE_MAIL_QUIT_TEST", quitTest, 1);
        ASSERT_TRUE(client_->launch({}));
        ASSERT_TRUE(waitFor([&] { return MailLink::isMailRunning(*client_); }));
    }

    test_support::TemporaryHome home_;
    std::unique_ptr<MailLink::MailClient> client_;
};

TEST_F(RealMailClientTest, IsFoundByItsIdentifierWithItsStartTime) {
    EXPECT_FALSE(MailLink::isMailRunning(*client_));
    const double before = Clock::makeReal()->now().timeIntervalSince1970();
    startMail();
    auto launched = MailLink::mailLaunchDate(*client_);
    ASSERT_TRUE(launched);
    // The start time and the clock may not agree exactly, hence one second of slack. The upper
    // bound matches the longest that waitFor() waits.
    EXPECT_GE(launched->timeIntervalSince1970(), before - 1);
    EXPECT_LE(launched->timeIntervalSince1970(), before + 20);
    EXPECT_EQ(client_->info()->identifier, "app.tolvane.mail");
}

TEST_F(RealMailClientTest, RestartQuitsTheRunningClientAndStartsANewOne) {
    startMail();
    const auto firstPid = client_->info()->processIdentifier;
    EXPECT_EQ(restart(), RestartOutcome::restarted);
    // The outcome says that the launch worked, not that the new process already answers, so the
    // test polls until a different process id shows up.
    ASSERT_TRUE(waitFor([&] {
        auto info = client_->info();
        return info && info->processIdentifier != firstPid;
    })) << "a new instance was started";
}

TEST_F(RealMailClientTest, RestartWaitsForASlowQuit) {
    startMail("slow:1");
    const auto firstPid = client_->info()->processIdentifier;
    // The running process keeps the environment it was started with, so its own quit is not
    // affected by this.
    unsetenv("TOLVANE_MAIL_QUIT_TEST");  // the new instance quits normally
    EXPECT_EQ(restart(), RestartOutcome::restarted);
    ASSERT_TRUE(waitFor([&] {
        auto info = client_->info();
        return info && info->processIdentifier != firstPid;
    }));
}

// The same process id afterwards shows that the client was neither ended nor replaced. It is still
// running when the test ends, so TearDown() stops it by signal.
TEST_F(RealMailClientTest, ARefusedQuitLeavesTheClientRunning) {
    startMail("refuse");
    const auto firstPid = client_->info()->processIdentifier;
    EXPECT_EQ(restart(), RestartOutcome::refused);
    ASSERT_TRUE(client_->info());
    EXPECT_EQ(client_->info()->processIdentifier, firstPid);
}

TEST_F(RealMailClientTest, RestartOfAClientThatIsNotRunningOpensIt) {
    EXPECT_EQ(restart(), RestartOutcome::restarted);
    EXPECT_TRUE(waitFor([&] { return MailLink::isMailRunning(*client_); }));
}

TEST_F(RealMailClientTest, ReopenFailsWhenTheProgramIsNotBesideTheApplication) {
    auto lost = MailLink::makeMailClient(home_.root() / "nowhere" / "Tolvane.app");
    std::optional<RestartOutcome> outcome;
    MailLink::restartMail(*lost, Clock::makeReal(), [&](RestartOutcome o) { outcome = o; });
    // One drain is enough even with the real clock: there is no running client to wait for, and
    // the launch fails straight away.
    MainQueue::drain();
    EXPECT_EQ(outcome, RestartOutcome::reopenFailed);
}

}  // namespace
}  // namespace tolvane
