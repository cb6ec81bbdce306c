#include <gtest/gtest.h>

#include <QPointer>

#include "app/onboarding/onboarding_model.h"
#include "app/setup/mail_setup_panel.h"
#include "app/setup/tests/fake_mail_client.h"
#include "app/shell/tests/tolvane_app_fixture.h"

namespace tolvane {
namespace {

class OnboardingWiringTest : public TolvaneAppFixture {
  protected:
    std::shared_ptr<test_support::FakeMailClient> fakeMail =
        std::make_shared<test_support::FakeMailClient>();
};

TEST_F(OnboardingWiringTest, OpeningMailStartsTheClientAndShowsThePanelBesideIt) {
    fakeMail->running = false;
    mailClient = fakeMail;
    launch();
    OnboardingModel& onboarding = app->onboarding();
    ASSERT_TRUE(onboarding.isActive());
    ASSERT_EQ(onboarding.mainWindow(), groupWindows().front()) << "the group's window is main";

    onboarding.advance(OnboardingState::Step::languages);
    onboarding.advance(OnboardingState::Step::mail);
    onboarding.openMail();
    settle();
    EXPECT_EQ(fakeMail->launches.size(), 1u) << "not running: started";
    EXPECT_TRUE(onboarding.mailIsRunning());
    EXPECT_TRUE(app->mailSetupPanel().isShown());
    EXPECT_NE(onboarding.mainWindow(), app->mailSetupPanel().panel()) << "the panel is passed over";

    // Running now: opening again asks it to come forward rather than starting a second one.
    onboarding.openMail();
    EXPECT_EQ(fakeMail->launches.size(), 1u);
    EXPECT_EQ(fakeMail->opens.size(), 2u);

    onboarding.finish(false);
    settle();
    EXPECT_FALSE(app->mailSetupPanel().isShown()) << "finishing closes the panel";
    EXPECT_FALSE(onboarding.isPolling());
}

// The mail step promises that the window shrinks to the panel beside the mail client: the group's
// window goes while the panel shows and comes back, in front, when the panel closes.
TEST_F(OnboardingWiringTest, TheMainWindowMakesWayForThePanelAndComesBackAfterIt) {
    mailClient = fakeMail;
    launch();
    OnboardingModel& onboarding = app->onboarding();
    QMainWindow* window = groupWindows().front();
    ASSERT_TRUE(window->isVisible());

    onboarding.advance(OnboardingState::Step::languages);
    onboarding.advance(OnboardingState::Step::mail);
    onboarding.openMail();
    settle();
    ASSERT_TRUE(app->mailSetupPanel().isShown());
    EXPECT_FALSE(window->isVisible()) << "hidden while the panel shows";

    app->mailSetupPanel().close();
    settle();
    EXPECT_TRUE(window->isVisible()) << "back when the panel closes";
    EXPECT_EQ(groupWindows().size(), 1u) << "the same window, not a new one";

    // Opening the mail client again shows the panel again, and the window goes once more.
    onboarding.openMail();
    settle();
    EXPECT_FALSE(window->isVisible());
    onboarding.finish(false);
    settle();
    EXPECT_TRUE(window->isVisible()) << "finishing closes the panel and brings the window back";
}

// Quitting while the panel shows, at either step it shows at: the window it put aside goes with
// the application, as the panel does; left behind, its content would refer to the ended stores.
TEST_F(OnboardingWiringTest, QuittingWithThePanelShownLeavesNoWindowBehind) {
    for (const auto step : {OnboardingState::Step::mail, OnboardingState::Step::proof}) {
        fakeMail->running = true;
        mailClient = fakeMail;
        launch();
        OnboardingModel& onboarding = app->onboarding();
        const QPointer<QMainWindow> window = groupWindows().front();
        onboarding.advance(OnboardingState::Step::languages);
        onboarding.advance(OnboardingState::Step::mail);
        onboarding.openMail();
        if (step == OnboardingState::Step::proof) onboarding.advance(step);
        settle();
        ASSERT_TRUE(app->mailSetupPanel().isShown());
        const QPointer<QWidget> panel = app->mailSetupPanel().panel();
        ASSERT_TRUE(panel && window && !window->isVisible());

        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << "the window the panel hid, at step " << int(step);
        EXPECT_TRUE(panel.isNull()) << "the panel, at step " << int(step);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "at step " << int(step);
    }
}

// A null mail client means the real one beside the bundle, so "no mail client" is one that cannot
// be started (not installed).
TEST_F(OnboardingWiringTest, AMailClientThatCannotStartLeavesTheStepsShown) {
    fakeMail->running = false;
    fakeMail->launchWorks = false;
    mailClient = fakeMail;
    launch();
    OnboardingModel& onboarding = app->onboarding();
    onboarding.restartMail();
    settle();
    EXPECT_FALSE(onboarding.mailIsRunning());
    EXPECT_TRUE(app->mailSetupPanel().isShown()) << "the steps are shown all the same";
    onboarding.finish(true);
    settle();
}

}  // namespace
}  // namespace tolvane
