/*
 * Launches the whole application inside the test process through TolvaneAppFixture and checks what
 * a user would meet: which window opens, in which order services start, how reopening and
 * activation behave, and how notifications arrive. A test that needs a certain starting state
 * stores it in the defaults before launch(), because the launch decides from what it finds there.
 * The results are then read from application(), the open windows and the app's own stores. Reopens
 * and notifications need the event loop to run before they can be checked.
 */
#include <QMainWindow>
#include <QPushButton>

#include "app/onboarding/onboarding_model.h"
#include "app/onboarding/onboarding_view.h"
#include "app/settings/translation_settings_store.h"
#include "app/settings/translation_settings_view.h"
#include "app/setup/ready_notifications.h"
#include "app/shell/analytics.h"
#include "app/shell/background_launcher.h"
#include "app/shell/telemetry.h"
#include "app/shell/tests/tolvane_app_fixture.h"
#include "app/shell/tolvane_root_content.h"
#include "app/shell/tolvane_window_store.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/testing/private_bus.h"
#include "platform/updates/qt_http_client.h"
#include "platform/updates/testing/event_loop_wait.h"
#include "platform/usernotifications/testing/fake_notification_server.h"

namespace tolvane {
namespace {

using StartUpTest = TolvaneAppFixture;

// A launch at login is recognised by the argument or by the switch in the defaults. The argument
// suppresses the window whether or not onboarding is finished. Without either mark the stored
// onboarding state picks the view: unfinished gives the onboarding, finished gives the settings.
TEST_F(StartUpTest, WhichWindowShows) {
    enum class Shows { nothing, onboarding, settings };
    struct Case {
        const char* name;
        bool onboardingFinished;
        std::vector<std::string> arguments;
        bool launchedAtLoginSwitch;
        Shows shows;
    };
    const Case cases[] = {
        {"first run", false, {}, false, Shows::onboarding},
        {"onboarding finished", true, {}, false, Shows::settings},
        {"login mark, first run", false, {"--launched-at-login"}, false, Shows::nothing},
        {"login mark", true, {"--launched-at-login"}, false, Shows::nothing},
        {"defaults switch", false, {}, true, Shows::nothing},
        {"link at start", true, {"tolvane://settings"}, false, Shows::settings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest runs SetUp and TearDown only once around the whole body, so each row rebuilds
        // the fixture by hand to get a launch of its own.
        TearDown();
        SetUp();
        // Both keys are cleared so that a row depends only on its own columns. The login switch of
        // the fifth row, if it outlasted that row, would turn the link row into a background
        // launch.
        defaults->remove(BackgroundLauncher::launchedAtLoginKey);
        defaults->remove(OnboardingState::defaultsKey);
        if (c.onboardingFinished) finishOnboarding();
        if (c.launchedAtLoginSwitch) {
            defaults->set(BackgroundLauncher::launchedAtLoginKey, PropertyValue(true));
        }
        LogCapture log;
        std::vector<std::string> urls;
        for (const auto& argument : c.arguments) {
            // rfind from position 0 can match only at the start, so this is a prefix test. The
            // link row hands its text over both as an argument and as a URL, while
            // "--launched-at-login" stays out of urls.
            if (argument.rfind("tolvane:", 0) == 0) urls.push_back(argument);
        }
        launch(c.arguments, urls);
        const bool background = c.shows == Shows::nothing;
        EXPECT_EQ(app->delegate().launchedAtLogin(), background);
        EXPECT_EQ(application().activationPolicy(),
                  background ? ActivationPolicy::accessory : ActivationPolicy::regular);
        EXPECT_EQ(log.matching("Launched at login: running in the background").size(),
                  background ? 1u : 0u);
        EXPECT_FALSE(application().isTerminating());
        // The checks further down take the front of the window list, which is empty after a
        // background launch.
        if (background) {
            EXPECT_TRUE(application().windows().empty());
            continue;
        }
        ASSERT_EQ(groupWindows().size(), 1u);
        QMainWindow* window = groupWindows().front();
        EXPECT_EQ(window->windowTitle(), "Tolvane");
        EXPECT_EQ(app->windowStore().mainWindow(), window);
        QWidget* root = TolvaneApp::rootContent(window)->rootView()->current();
        if (c.shows == Shows::onboarding) {
            EXPECT_TRUE(qobject_cast<OnboardingView*>(root));
        } else {
            EXPECT_TRUE(qobject_cast<TranslationSettingsView*>(root));
        }
    }
}

// The first launch finds no mark that the default was applied, so it enables the login item and
// stores the mark. The second launch finds the mark and must leave the user's choice alone.
TEST_F(StartUpTest, ServicesStartInOrderAndTheLoginItemDefaultIsAppliedOnce) {
    launch();
    EXPECT_EQ(services, (std::vector<std::string>{"telemetry", "updater"}));
    EXPECT_TRUE(defaults->boolean(BackgroundLauncher::defaultAppliedKey));
    EXPECT_TRUE(app->launcher().isEnabled());
    EXPECT_TRUE(std::filesystem::exists(home.configHome() / "autostart" / "tolvane.desktop"));

    app->launcher().setEnabled(false);
    // No SetUp follows here, unlike in the table test, because the second launch has to meet the
    // defaults that the first one left.
    TearDown();
    app.reset();
    launch();
    EXPECT_FALSE(app->launcher().isEnabled()) << "a user's off stays off";
}

TEST_F(StartUpTest, ALaunchAtLoginWithUnfinishedOnboardingShowsItWhenOpenedAgain) {
    launch({"--launched-at-login"});
    ASSERT_TRUE(application().windows().empty());
    // The reopen stands for the user opening the running application again; it brings the
    // first-run flow that the background launch held back.
    application().reopen();
    settle();
    EXPECT_EQ(application().activationPolicy(), ActivationPolicy::regular);
    ASSERT_EQ(groupWindows().size(), 1u);
    EXPECT_TRUE(qobject_cast<OnboardingView*>(
        TolvaneApp::rootContent(groupWindows().front())->rootView()->current()));
    EXPECT_EQ(app->windowStore().mainWindow(), groupWindows().front());
    EXPECT_TRUE(app->delegate().launchedAtLogin()) << "a reopen does not change it";
}

TEST_F(StartUpTest, EveryActivationReloadsTheStoreWhileAWindowExists) {
    finishOnboarding();
    launch({"--launched-at-login"});
    // Read after the launch, so that reloads made while starting do not count.
    const int before = app->translationStore().reloadCount();
    application().setActive(false);
    application().setActive(true);
    EXPECT_EQ(app->translationStore().reloadCount(), before) << "no window, no reload";

    application().reopen();
    settle();
    // Opening the window may reload the store too, so the count is taken anew. Going inactive
    // first makes the following setActive(true) a real change, which must add exactly one.
    const int opened = app->translationStore().reloadCount();
    application().setActive(false);
    application().setActive(true);
    EXPECT_EQ(app->translationStore().reloadCount(), opened + 1);
}

TEST_F(StartUpTest, SetUpMailTurnsTheSameWindowIntoTheFirstRunFlowAtTheMailStep) {
    // With onboarding unfinished the launch would already show the first-run flow, and the click
    // could not prove the change of view.
    finishOnboarding();
    launch();
    QMainWindow* window = groupWindows().front();
    auto* root = TolvaneApp::rootContent(window)->rootView();
    // The extension was never seen in Mail: the problem card's "Show Me How" sets up mail.
    auto* button = root->findChild<QPushButton*>("fixItButton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "Show Me How");
    button->click();
    EXPECT_TRUE(qobject_cast<OnboardingView*>(root->current()));
    EXPECT_EQ(groupWindows().size(), 1u);
    // The same pointer as before the click shows that the content was exchanged inside the window,
    // not that a second window replaced it.
    EXPECT_EQ(groupWindows().front(), window);
    EXPECT_EQ(OnboardingState::load(*defaults).step, OnboardingState::Step::mail);
}

TEST_F(StartUpTest, TheWindowCannotBeSmallerThan620By560InBothViews) {
    launch();
    QMainWindow* window = groupWindows().front();
    auto* root = TolvaneApp::rootContent(window)->rootView();
    // The first pass measures the onboarding, which is active after a first launch, and then
    // finishes it, so the second pass measures the settings. The switch back after the second pass
    // is not measured.
    for (int view = 0; view < 2; ++view) {
        window->resize(100, 100);
        EXPECT_GE(root->current()->width(), 620);
        EXPECT_GE(root->current()->height(), 560);
        EXPECT_GE(window->width(), 620);
        if (app->onboarding().isActive()) {
            app->onboarding().finish(false);
        } else {
            app->onboarding().reopenMailStep();
        }
    }
}

// The first-run model records its first step while the application is being built, before the
// start-up starts the usage statistics: the service is made for that event, not after it.
TEST_F(StartUpTest, TheFirstUsageEventOfALaunchIsKept) {
    std::shared_ptr<Telemetry> made;
    // The maker also keeps the service in a local variable, so the test can see whether it was
    // made and read its queue.
    Analytics::setTelemetryMaker([this, &made] {
        Telemetry::Dependencies dependencies;
        dependencies.clock = clock;
        dependencies.defaults = defaults;
        dependencies.shared = shared;
        dependencies.http = std::make_shared<QtHttpClient>();
        // An endpoint on this computer keeps the test's events away from the built-in one, which
        // applies when none is given.
        dependencies.environment = {AppInfo::Channel::direct, std::nullopt,
                                    std::string("https://127.0.0.1:9/_e/app")};
        made = Telemetry::make(std::move(dependencies));
        return made;
    });
    launch();  // no recorder injected: the application's own usage events
    ASSERT_TRUE(made) << "made on the first event";
    std::vector<std::string> names;
    for (const auto& record : made->queue())
        names.push_back(std::get<std::string>(record.at("event").storage()));
    EXPECT_EQ(names, std::vector<std::string>{"onboarding_step"});
    EXPECT_EQ(Analytics::telemetry(), made) << "the start-up finds the same service";
    Analytics::setTelemetry(nullptr);
}

// Once launching has finished the application decides how its notifications show: a banner (a
// pop-up, urgency normal) with the default sound, as the notification service receives them.
TEST_F(StartUpTest, NotificationsShowAsBannerWithSound) {
    test_support::PrivateBus bus;
    if (!bus.started()) GTEST_SKIP() << bus.error();
    const QString address = QString::fromStdString(bus.address());
    {
        // The application's side and the fake server each get a named connection, so the
        // notification really crosses the private bus.
        QDBusConnection client = QDBusConnection::connectToBus(address, "start-up-client");
        QDBusConnection server = QDBusConnection::connectToBus(address, "start-up-server");
        test_support::FakeNotificationServer fake(server);
        ASSERT_TRUE(fake.start());
        // The centre has to be in place before launch(), because the application attaches its
        // delegate while it starts.
        notificationCenter =
            std::make_shared<UserNotificationCenter>(QStringLiteral("Tolvane"), client);
        launch();
        ReadyNotifications::notify(*notificationCenter, "es", "en");
        // Delivery over the bus is asynchronous: the server sees the call only while the event
        // loop runs.
        ASSERT_TRUE(test_support::runEventLoopUntil([&fake] { return !fake.notified.empty(); }));
        const QVariantMap hints = fake.notified.front().hints;
        EXPECT_EQ(hints.value(QStringLiteral("urgency")).toInt(), 1) << "a banner";
        EXPECT_EQ(hints.value(QStringLiteral("sound-name")).toString(),
                  QStringLiteral("message-new-instant"));
        EXPECT_FALSE(hints.contains(QStringLiteral("suppress-sound")));

        app.reset();
        EXPECT_EQ(notificationCenter->delegate(), nullptr) << "the delegate leaves with the app";
        notificationCenter.reset();
    }
    // Qt closes a named connection only when no QDBusConnection object refers to it any more, so
    // the inner scope has to end before these calls.
    QDBusConnection::disconnectFromBus("start-up-client");
    QDBusConnection::disconnectFromBus("start-up-server");
}

}  // namespace
}  // namespace tolvane
