#include "app/setup/mail_setup_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "platform/appkit/application.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/main_queue.h"

namespace tolvane {
namespace {

// A mail client the test moves and brings to the front, a fixed 1920 × 1050 screen below a
// 30-high bar, fake time, and a main window to hide and bring back.
class MailSetupPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::ensureOffscreenApplication();
        application = std::make_unique<Application>();
        MailSetupPanel::Services services;
        services.clock = clock;
        services.mailWindow = [this] {
            ++reports;
            return mail;
        };
        services.visibleArea = [] {
            return std::optional<PanelRect>(PanelRect{0, 30, 1920, 1050});
        };
        panel = std::make_unique<MailSetupPanel>(*application, services);
        panel->setContentFactory([](QWidget* parent) {
            auto* content = new QLabel("content", parent);
            content->setObjectName("panelContent");
            content->setFixedSize(330, 260);
            return content;
        });
        mainWindow = new QMainWindow;
        mainWindow->setObjectName("mainWindow");
        mainWindow->show();
        putInFront(false);
    }
    void TearDown() override {
        panel.reset();
        delete mainWindow.data();
        application.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainQueue::drain();
    }

    void advance(double seconds) {
        clock->advance(seconds);
        MainQueue::drain();
    }
    // The window system's own activations are delivered first, so that the test decides.
    void putInFront(bool applicationActive) {
        QCoreApplication::processEvents();
        application->setActive(applicationActive);
    }
    int frameWidth() const { return panel->panel()->frameGeometry().width(); }
    QPoint panelAt() const { return panel->panel()->pos(); }
    bool panelVisible() const { return panel->panel() && panel->panel()->isVisible(); }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::optional<MailWindowReport> mail = MailWindowReport{true, PanelRect{0, 100, 1200, 800}};
    int reports = 0;
    std::unique_ptr<Application> application;
    std::unique_ptr<MailSetupPanel> panel;
    QPointer<QMainWindow> mainWindow;
};

TEST_F(MailSetupPanelTest, ShowingPutsThePanelBesideTheMailClientInsteadOfTheMainWindow) {
    panel->show(mainWindow);
    ASSERT_TRUE(panel->panel());
    EXPECT_TRUE(panel->isShown());
    EXPECT_TRUE(panelVisible());
    EXPECT_EQ(panel->panel()->windowTitle(), "Tolvane Setup");
    EXPECT_TRUE(panel->panel()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->panel()->findChild<QLabel*>("panelContent"));
    EXPECT_EQ(panel->panel()->size(), QSize(330, 260)) << "the size the content asks for";
    EXPECT_EQ(panelAt(), QPoint(1212, 100));
    EXPECT_EQ(application->activationPolicy(), ActivationPolicy::accessory);
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_FALSE(panel->userMoved()) << "its own moves are not the user's";
}

TEST_F(MailSetupPanelTest, WithoutAReportThePanelTakesTheScreensBottomRightCorner) {
    mail.reset();
    panel->show(mainWindow);
    const QSize frame = panel->panel()->frameGeometry().size();
    EXPECT_EQ(panelAt(), QPoint(1920 - frame.width() - 20, 1080 - frame.height() - 20));
}

TEST_F(MailSetupPanelTest, ShownOnlyWhileTheMailClientOrTheApplicationIsInFront) {
    panel->show(mainWindow);
    struct Step {
        const char* what;
        bool mailInFront;
        bool applicationActive;
        bool visible;
    };
    const Step steps[] = {
        {"another program in front", false, false, false},
        {"the mail client in front again", true, false, true},
        {"the application in front", false, true, true},
        {"neither", false, false, false},
    };
    for (const Step& step : steps) {
        mail->frontmost = step.mailInFront;
        putInFront(step.applicationActive);
        advance(MailSetupPanel::followInterval);
        EXPECT_EQ(panelVisible(), step.visible) << step.what;
        EXPECT_TRUE(panel->isShown()) << step.what;
    }
    // The application coming to the front shows it at once, without waiting for the next poll.
    putInFront(true);
    EXPECT_TRUE(panelVisible());
}

TEST_F(MailSetupPanelTest, FollowsTheMailWindowUntilTheUserDragsThePanel) {
    panel->show(mainWindow);
    mail->frame = PanelRect{720, 200, 1200, 800};  // the user moved the mail window right
    advance(MailSetupPanel::followInterval);
    EXPECT_EQ(panelAt(), QPoint(720 - 12 - frameWidth(), 200)) << "to its left now";
    EXPECT_FALSE(panel->userMoved());

    panel->panel()->move(50, 60);  // the user drags the panel
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->userMoved());
    mail->frame = PanelRect{0, 100, 1200, 800};
    mail->frontmost = false;
    advance(MailSetupPanel::followInterval);
    EXPECT_FALSE(panelVisible());
    mail->frontmost = true;
    advance(MailSetupPanel::followInterval);
    EXPECT_TRUE(panelVisible());
    EXPECT_EQ(panelAt(), QPoint(50, 60)) << "where the user left it";

    panel->show(mainWindow);  // a new showing places it beside the mail client again
    EXPECT_FALSE(panel->userMoved());
    EXPECT_EQ(panelAt(), QPoint(1212, 100));
}

TEST_F(MailSetupPanelTest, ReplacesItselfAfterShowingAndStopsAskingOnceClosed) {
    panel->show(mainWindow);
    mail->frame = PanelRect{720, 200, 1200, 800};  // the mail window still coming up
    advance(MailSetupPanel::firstReplacement);
    EXPECT_EQ(panelAt(), QPoint(720 - 12 - frameWidth(), 200)) << "placed again after 0.6 s";
    panel->close();
    const int asked = reports;
    advance(10);
    EXPECT_EQ(reports, asked) << "no refresh after the panel mode ended";
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST_F(MailSetupPanelTest, ClosingGivesTheMainWindowBack) {
    for (bool byCloseButton : {false, true}) {
        SCOPED_TRACE(byCloseButton ? "close button" : "from code");
        panel->show(mainWindow);
        ASSERT_FALSE(mainWindow->isVisible());
        if (byCloseButton) {
            panel->panel()->close();
        } else {
            panel->close();
        }
        MainQueue::drain();
        EXPECT_FALSE(panel->isShown());
        EXPECT_FALSE(panelVisible());
        EXPECT_EQ(application->activationPolicy(), ActivationPolicy::regular);
        EXPECT_TRUE(mainWindow->isVisible());
        EXPECT_TRUE(application->isActive());
        putInFront(false);
    }
}

// Shown again, a window the program does not place is placed anew by the window manager (one put
// it at the bottom right, over the mail client): the main window comes back placed where it was.
TEST_F(MailSetupPanelTest, TheMainWindowComesBackWhereItWas) {
    const QPoint where(260, 140);
    mainWindow->move(where);
    // As the window manager left it: where it stands was not the program's choice.
    mainWindow->setAttribute(Qt::WA_Moved, false);
    panel->show(mainWindow);
    ASSERT_FALSE(mainWindow->isVisible());
    panel->close();
    MainQueue::drain();
    ASSERT_TRUE(mainWindow->isVisible());
    EXPECT_TRUE(mainWindow->testAttribute(Qt::WA_Moved));
    EXPECT_EQ(mainWindow->pos(), where);
}

TEST_F(MailSetupPanelTest, WithoutARememberedWindowTheApplicationsWindowComesBack) {
    panel->show();  // nothing remembered: the main window stays where it is
    EXPECT_TRUE(mainWindow->isVisible());
    mainWindow->hide();
    auto* other = new QMainWindow;
    other->setObjectName("otherWindow");
    other->show();
    panel->close();
    EXPECT_TRUE(other->isVisible());
    delete other;
}

TEST_F(MailSetupPanelTest, CloseWithoutAPanelDoesNothing) {
    application->setActivationPolicy(ActivationPolicy::accessory);
    panel->close();
    EXPECT_EQ(application->activationPolicy(), ActivationPolicy::accessory);
    EXPECT_FALSE(panel->isShown());
}

}  // namespace
}  // namespace tolvane
