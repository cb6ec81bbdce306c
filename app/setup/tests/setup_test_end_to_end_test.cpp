/*
 * Runs the setup test and the panel placement against the mail client of the build tree, as real
 * processes. One test opens a Spanish sample, lets the extension translate it in the mail client
 * and waits until the setup test sees the stored status. The other launches the client, waits for
 * its window frame and checks the panel's position beside it. Both processes share their settings
 * through the temporary home, so the environment must be ready before the client starts.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QProcess>
#include <chrono>
#include <thread>

#include "app/setup/mail_link.h"
#include "app/setup/mail_setup_panel.h"
#include "app/setup/sample_emails.h"
#include "app/setup/setup_test.h"
#include "platform/appkit/application.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/temp_home.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

const fs::path applications = TOLVANE_TEST_APPLICATIONS_DIR;

// Both the language model and the Spanish to English mode must be present, since the sample is in
// Spanish and the base language is English. Where either is missing the translation test is
// skipped, not failed.
bool enginesInstalled() {
    return fs::exists(applications /
                      "Tolvane.app/PlugIns/TolvaneExtension.appex/Resources/lid.176.ftz") &&
           fs::exists("/usr/share/apertium/modes/spa-eng.mode");
}

// The real mail client of the build tree, offscreen in a temporary home, with the real plug-in
// beside it.
class RealMailTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Child processes inherit the environment, so the mail client starts offscreen as well.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("TOLVANE_MAIL_QUIT_TEST");
        fs::create_directories(home.root() / "run");
        chmod((home.root() / "run").c_str(), 0700);
        client = MailLink::makeMailClient(applications / "Tolvane.app");
    }
    // Asks the client to end and then waits up to 20 s until it is gone, so that it does not live
    // on into the next test or lose the temporary home while still running.
    void TearDown() override {
        if (auto info = client->info()) kill(static_cast<pid_t>(info->processIdentifier), SIGTERM);
        waitFor([&] { return !MailLink::isMailRunning(*client); }, 20);
    }

    // Waits for the real processes, keeping the main queue and Qt's events going.
    template <typename Condition>
    static bool waitFor(Condition condition, int seconds) {
        // The deadline uses the steady clock, which changes to the system time do not move. Each
        // round handles pending work before it asks the condition, so a result delivered in that
        // round is seen at once; 20 ms of sleep between rounds leave the processor to the client.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            MainQueue::drain();
            QCoreApplication::processEvents();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    test_support::TemporaryHome home;
    std::shared_ptr<MailLink::MailClient> client;
};

TEST_F(RealMailTest, TheSampleOpensInTheMailClientAndTheExtensionPassesTheTest) {
    if (!enginesInstalled()) GTEST_SKIP() << "language model or apertium spa-eng missing";
    test_support::ensureOffscreenApplication();
    TranslationSettings settings = TranslationSettings::defaultValue();
    settings.baseLanguage = "en";
    settings.translateLanguages = {"es"};
    TranslationSettings::save(settings, *TranslationSettings::sharedDefaults(),
                              [](const std::string&) { return true; });
    // The extension ticked in the mail client's settings, as the user would.
    ASSERT_EQ(QProcess::execute(
                  QString::fromStdString((applications / "Mail.app" / "tolvane-mail").string()),
                  {"enable-extension", "Tolvane.app/TolvaneExtension.appex"}),
              0);

    auto clock = Clock::makeReal();
    const auto folder = SampleEmails::privateFolder();
    ASSERT_TRUE(folder);
    std::vector<std::string> results;
    // The setup test gets working services: the sample is written and opened at once, its outcome
    // passed to done in the same call, and the status is loaded afresh on each request. The event
    // callback keeps the results alone.
    SetupTest test(SetupTest::Services{
        clock,
        [&](const std::string& language, std::function<void(bool)> done) {
            done(SampleEmails::open(language, clock->now(), *folder, *client));
        },
        [] { return ExtensionStatus::load(*TranslationSettings::sharedDefaults()); },
        [&](const std::string& event, const std::map<std::string, std::string>& properties) {
            if (event == "setup_test_finished") results.push_back(properties.at("result"));
        }});
    test.start("es");
    // The 60 s exceed the setup test's own limit of about 25 s, so a missing translation ends in
    // the failed state and not in this wait giving up.
    ASSERT_TRUE(waitFor([&] { return test.state() != SetupTest::State::running; }, 60));
    EXPECT_EQ(test.state(), SetupTest::State::passed);
    EXPECT_EQ(results, std::vector<std::string>{"passed"});
    const auto status = ExtensionStatus::load(*TranslationSettings::sharedDefaults());
    EXPECT_EQ(status.lastSampleLanguage, "es");
    EXPECT_TRUE(status.lastSeen) << "the extension ran in the mail client";
}

TEST_F(RealMailTest, ThePanelGoesBesideTheRunningMailClientsWindow) {
    test_support::ensureOffscreenApplication();
    ASSERT_TRUE(client->launch({}));
    std::optional<MailWindowReport> report;
    const auto source = MailSetupPanel::reportOf(client);
    // The client may already report before its window has a frame, so the wait asks for both.
    ASSERT_TRUE(waitFor(
        [&] {
            report = source();
            return report && report->frame;
        },
        20));
    Application application;
    const PanelRect area{0, 0, 4000, 3000};  // room on the right of wherever the window is
    MailSetupPanel panel(application, {Clock::makeReal(), source, [area] { return area; }});
    panel.show();
    const PanelRect frame = *report->frame;
    // Positions are whole pixels in Qt, so the expected values are cut to int. The frame is the
    // one that ended the wait.
    EXPECT_EQ(panel.panel()->pos(), QPoint(static_cast<int>(frame.right() + PanelPlacement::gap),
                                           static_cast<int>(frame.top())));
    panel.close();
}

}  // namespace
}  // namespace tolvane
