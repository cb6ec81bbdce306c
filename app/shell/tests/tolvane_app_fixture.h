#pragma once

// A TolvaneApp built for tests: offscreen widgets, fake time, a temporary home, a recording
// workspace (opening the application's own bundle reopens it, as the desktop would) and language
// downloads the test controls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QMainWindow>
#include <memory>

#include "app/onboarding/onboarding_state.h"
#include "app/settings/language_downloads.h"
#include "app/setup/mail_link.h"
#include "app/shell/analytics.h"
#include "app/shell/tolvane_app.h"
#include "app/shell/tolvane_app_delegate.h"
#include "platform/appkit/application.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/appkit/testing/recording_workspace.h"
#include "platform/appkit/window_group.h"
#include "platform/foundation/app_group_container.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/servicemanagement/login_item_service.h"
#include "platform/translation/translation_service.h"
#include "platform/usernotifications/user_notification_center.h"
#include "shared/translation_overrides.h"

namespace tolvane {

class TolvaneAppFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::ensureOffscreenApplication();
        // The choices and sender rules of this test's home, not of the process's first test.
        TranslationOverrides::resetSharedForTesting();
        clock = std::make_shared<FakeClock>();
        defaults = UserDefaults::atPath(home.configHome() / "tolvane" / "app.tolvane.mac.json");
        shared = UserDefaults::atPath(home.dataHome() / "shared.json");
        workspace = std::make_shared<test_support::RecordingWorkspace>();
        program = home.root() / "Tolvane.app" / "Tolvane";
        std::filesystem::create_directories(program.parent_path());
        writeFileAtomically(program, "#!/bin/sh\n");
        chmod(program.c_str(), 0755);
    }

    void TearDown() override {
        app.reset();
        Analytics::setTelemetry(nullptr);  // a test's usage-statistics service goes with it
        for (QWidget* widget : QApplication::topLevelWidgets()) delete widget;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainQueue::drain();
    }

    void finishOnboarding() {
        OnboardingState state;
        state.step = OnboardingState::Step::done;
        state.completedAt = clock->now();
        ASSERT_TRUE(state.save(*defaults));
    }

    // Starts the application as a new process would, and lets the start-up's queued work run.
    void launch(std::vector<std::string> arguments = {}, std::vector<std::string> urls = {}) {
        TolvaneApp::Environment environment;
        environment.clock = clock;
        environment.translationService = TranslationService::shared();
        environment.defaults = defaults;
        environment.shared = shared;
        environment.workspace = workspace;
        environment.loginItems = std::make_shared<LoginItemService>(LoginItemService::Configuration{
            home.configHome() / "autostart", "tolvane.desktop", "Tolvane", program, "tolvane"});
        environment.launchArguments = std::move(arguments);
        environment.mailClient = mailClient;
        environment.track = track;
        environment.installDate = installDate;
        environment.notificationCenter = notificationCenter;
        // No download prompt and no package service: each preparation is recorded and cancelled.
        environment.preparePair = [this](const std::string& source, const std::string& target,
                                         LanguageDownloadTask::Answer started,
                                         LanguageDownloadTask::Answer) {
            preparedPairs.push_back(source + "-" + target);
            started(LanguagePackError{LanguagePackError::Code::cancelled, "cancelled"});
        };
        environment.startTelemetry = [this] { services.push_back("telemetry"); };
        environment.makeUpdater = [this] {
            services.push_back(std::filesystem::exists(home.configHome() / "autostart")
                                   ? "updater(after login item)"
                                   : "updater");
        };
        app = std::make_unique<TolvaneApp>(std::move(environment));
        workspace->onOpenApplication = [this](const std::filesystem::path&) {
            app->application().reopen();
        };
        app->application().finishLaunching(urls);
        settle();
    }

    // Runs what the main queue holds, and deletes closed windows as the event loop would.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            const size_t ran = MainQueue::drain();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (ran == 0) break;
        }
    }

    // Advances fake time second by second, as the event loop would run the quit task's steps.
    void advance(double seconds) {
        for (double passed = 0; passed < seconds; passed += 1.0) {
            clock->advance(std::min(1.0, seconds - passed));
            settle();
        }
    }

    std::vector<std::string> preparedPairs;

    Application& application() { return app->application(); }
    std::vector<QMainWindow*> groupWindows() { return app->windowGroup().windows(); }

    test_support::TemporaryHome home;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<UserDefaults> shared;
    std::shared_ptr<test_support::RecordingWorkspace> workspace;
    std::filesystem::path program;
    // A tracker of the tests' own, counted by the quit wait like every live one.
    LanguageDownloads downloads{{std::make_shared<FakeClock>(), nullptr, nullptr}};
    std::vector<std::string> services;
    // Null: the real ones (no mail client runs in the temporary home).
    std::shared_ptr<MailLink::MailClient> mailClient;
    std::function<std::optional<Date>()> installDate;
    std::shared_ptr<UserNotificationCenter> notificationCenter;  // null: none
    std::function<void(const std::string&, const PropertyValue::Dictionary&)> track;
    std::unique_ptr<TolvaneApp> app;
};

}  // namespace tolvane
