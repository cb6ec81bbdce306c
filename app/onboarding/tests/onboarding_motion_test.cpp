/*
 * Checks how the onboarding widgets move and look: the ticks of the mail checklist, the flip of
 * the sample email card, and the type and colours of the welcome screen. A change is set off by
 * publishing a new watch state through the flow or by advancing a fake clock. The test then pauses
 * the resulting animation and sets its time by hand, so real time does not affect the frames it
 * reads. Tests with ReducedMotion expect the end state at once, with the animation stopped.
 * Results are read from child labels found by object name, so those names are part of what the
 * tests depend on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>
#include <optional>

#include "app/onboarding/mail_setup_views.h"
#include "app/onboarding/onboarding_widgets.h"
#include "app/onboarding/sample_email_card.h"
#include "app/onboarding/sample_text.h"
#include "app/onboarding/tests/scripted_flow.h"
#include "app/onboarding/welcome_screen.h"
#include "app/settings/translation_settings_store.h"
#include "platform/appkit/symbol_image.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/appkit/testing/reduced_motion.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

using test_support::ScriptedFlow;

// Each animation is driven by the test: it is paused as soon as it starts and then set to the
// times the test looks at.
class OnboardingMotionTest : public ::testing::Test {
  protected:
    // Qt needs an application object before a widget is constructed, so the widgets are created in
    // the test bodies, which run after this.
    void SetUp() override { test_support::ensureOffscreenApplication(); }

    // Moving the clock is not enough by itself: draining the main queue runs what was posted there
    // before the test looks at the card.
    void advance(double seconds) {
        clock_->advance(seconds);
        MainQueue::drain();
    }
    // The name must belong to an existing label, as findChild() returns null for an unknown one
    // and the result is used directly.
    static QColor textColour(const QWidget& parent, const char* name) {
        return parent.findChild<QLabel*>(name)->palette().color(QPalette::WindowText);
    }
    static QString text(const QWidget& parent, const char* name) {
        return parent.findChild<QLabel*>(name)->text();
    }

    // Declared before flow_, which is initialised with it; members are built in this order.
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    ScriptedFlow flow_{clock_};
};

TEST_F(OnboardingMotionTest, AChecklistStepTicksOverAQuarterSecond) {
    MailChecklist checklist(flow_, true);
    checklist.show();
    const QColor primary = textColour(checklist, "mailChecklistText1");
    const QColor secondary = SymbolImage::secondary();
    // If the two colours were equal, the colour checks below would pass without a tick having
    // happened.
    ASSERT_NE(primary, secondary);
    EXPECT_EQ(checklist.tick(0)->state(), QAbstractAnimation::Stopped) << "the first look is set";

    flow_.watch.mailIsRunning = true;
    flow_.publish();
    // tick() counts from 0 while the label names count from 1, so tick(0) drives
    // "mailChecklistText1" and "mailChecklistIcon1".
    QVariantAnimation* tick = checklist.tick(0);
    ASSERT_EQ(tick->state(), QAbstractAnimation::Running);
    // Stops real time from moving the animation between two checks; its current time can still be
    // set while paused.
    tick->pause();
    EXPECT_EQ(tick->duration(), 250);
    auto* icon = checklist.findChild<QLabel*>("mailChecklistIcon1");
    EXPECT_EQ(icon->property("symbol"), "checkmark.circle.fill");
    EXPECT_EQ(checklist.tick(1)->state(), QAbstractAnimation::Stopped) << "step 2 is not done";

    tick->setCurrentTime(0);
    EXPECT_EQ(textColour(checklist, "mailChecklistText1"), primary);
    // Half of the 250 ms, so each colour channel should lie at the mean of its start and end
    // values. The tolerance of 0.02 leaves room for rounding.
    tick->setCurrentTime(125);
    const QColor middle = textColour(checklist, "mailChecklistText1");
    EXPECT_NEAR(middle.redF(), (primary.redF() + secondary.redF()) / 2, 0.02);
    EXPECT_NEAR(middle.greenF(), (primary.greenF() + secondary.greenF()) / 2, 0.02);
    // Halfway the icon is a mix of the circled digit and the green check mark.
    const QImage mixed = icon->pixmap().toImage();
    tick->setCurrentTime(250);
    EXPECT_EQ(textColour(checklist, "mailChecklistText1"), secondary);
    const QImage done = icon->pixmap().toImage();
    EXPECT_NE(mixed, done);
    // The expected image is drawn at the icon's own pixel ratio, since another ratio would give an
    // image of a different size.
    EXPECT_EQ(done, SymbolImage::pixmap("checkmark.circle.fill", 16, SymbolImage::green(),
                                        icon->pixmap().devicePixelRatio())
                        .toImage());
}

TEST_F(OnboardingMotionTest, WithoutMotionAStepTicksAtOnce) {
    test_support::ReducedMotion noMotion;
    MailChecklist checklist(flow_, true);
    // Being connected completes all three steps together, so each one must have its final colour
    // with no animation running.
    flow_.watch.connected = true;
    flow_.publish();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(checklist.tick(i)->state(), QAbstractAnimation::Stopped);
        const QByteArray name = "mailChecklistText" + QByteArray::number(i + 1);
        EXPECT_EQ(textColour(checklist, name.constData()), SymbolImage::secondary());
    }
}

// The flip is a fade in two halves of 300 ms, and the text changes around the middle, where the
// opacity is 0 and the change cannot be seen. The checks at 0, 150, 300, 450 and 600 ms follow
// both halves.
TEST_F(OnboardingMotionTest, TheCardFadesOutItsSideAndFadesInTheOtherOverSixTenths) {
    SampleEmailCard card("es", "en", clock_);
    const QString spanish = QString::fromStdString(SampleText::email("es").subject);
    const QString english = QString::fromStdString(SampleText::email("en").subject);
    EXPECT_EQ(card.faceOpacity()->opacity(), 1.0);
    advance(2.5);
    // Already true as the flip begins, although the label still shows the Spanish subject; it
    // tells where the card is heading, not what is on view.
    ASSERT_TRUE(card.translated());
    QVariantAnimation* flip = card.flip();
    ASSERT_EQ(flip->state(), QAbstractAnimation::Running);
    flip->pause();
    EXPECT_EQ(flip->duration(), 600);

    flip->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(card.faceOpacity()->opacity(), 1.0);
    EXPECT_EQ(text(card, "sampleCardSubject"), spanish) << "the flip starts on the shown side";
    flip->setCurrentTime(150);
    // 150 ms is the middle of the fade-out, where a linear fade would give exactly 0.5. Requiring
    // more than that tells the ease-in apart from it.
    EXPECT_GT(card.faceOpacity()->opacity(), 0.5);  // ease-in: slow at first
    EXPECT_LT(card.faceOpacity()->opacity(), 1.0);
    EXPECT_EQ(text(card, "sampleCardSubject"), spanish);
    flip->setCurrentTime(300);
    EXPECT_NEAR(card.faceOpacity()->opacity(), 0.0, 0.01) << "halfway nothing is seen";
    flip->setCurrentTime(450);
    EXPECT_EQ(text(card, "sampleCardSubject"), english) << "the other side fades in";
    EXPECT_GT(card.faceOpacity()->opacity(), 0.0);
    EXPECT_LT(card.faceOpacity()->opacity(), 1.0);
    flip->setCurrentTime(600);
    EXPECT_DOUBLE_EQ(card.faceOpacity()->opacity(), 1.0);
    EXPECT_EQ(text(card, "sampleCardSubject"), english);
    EXPECT_EQ(text(card, "sampleCardCaption"), "Translated from Spanish");
}

TEST_F(OnboardingMotionTest, WithoutMotionTheCardFlipsAtOnceEachTime) {
    test_support::ReducedMotion noMotion;
    SampleEmailCard card("es", "en", clock_);
    const QString spanish = QString::fromStdString(SampleText::email("es").subject);
    const QString english = QString::fromStdString(SampleText::email("en").subject);
    advance(2.5);
    EXPECT_EQ(card.flip()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(text(card, "sampleCardSubject"), english);
    EXPECT_DOUBLE_EQ(card.faceOpacity()->opacity(), 1.0);
    // The three advances put the looks at 2.5, 6.5 and 9.0 seconds, which show English, Spanish
    // and English, so the card keeps alternating.
    advance(4.0);
    EXPECT_EQ(text(card, "sampleCardSubject"), spanish);
    advance(2.5);
    EXPECT_EQ(text(card, "sampleCardSubject"), english);
}

TEST_F(OnboardingMotionTest, NewLanguagesDuringAFlipShowTheForeignSideAtOnce) {
    SampleEmailCard card("es", "en", clock_);
    advance(2.5);
    card.flip()->pause();
    // At 200 of 600 ms the card is still fading out. Changing the languages must both stop the
    // flip and restore full opacity, or the new French subject would stay partly faded.
    card.flip()->setCurrentTime(200);
    card.setLanguages("fr", "de");
    EXPECT_EQ(card.flip()->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(card.faceOpacity()->opacity(), 1.0);
    EXPECT_EQ(text(card, "sampleCardSubject"),
              QString::fromStdString(SampleText::email("fr").subject));
}

TEST_F(OnboardingMotionTest, WelcomeTypeFollowsTheOneTitleScale) {
    // Declared first so that it is destroyed last, after the screen, the store and the defaults
    // file placed inside it.
    test_support::TemporaryHome home;
    auto shared = UserDefaults::atPath(home.dataHome() / "shared.json");
    TranslationSettingsStore::Services services;
    services.clock = clock_;
    services.readStorage = false;
    // Takes the question and gives no answer, so availability plays no part in this test.
    services.askAvailability = [](auto, bool, auto) {};
    TranslationSettingsStore store(shared, std::move(services));
    WelcomeScreen screen(flow_, store, clock_);

    // Titles are given in pixels at 96 dpi and set as points: 30 px is 22.5 pt, 24 px is 18 pt.
    EXPECT_DOUBLE_EQ(OnboardingWidgets::titlePointSize(30), 22.5);
    EXPECT_DOUBLE_EQ(OnboardingWidgets::titlePointSize(24), 18.0);
    const QFont headline = screen.findChild<QLabel*>("welcomeHeadline")->font();
    EXPECT_DOUBLE_EQ(headline.pointSizeF(), 22.5);
    EXPECT_TRUE(headline.bold());

    const QLabel* body = screen.findChild<QLabel*>("sampleCardBody");
    const QLabel* subject = screen.findChild<QLabel*>("sampleCardSubject");
    const QColor bodyColour = body->palette().color(QPalette::WindowText);
    const QColor subjectColour = subject->palette().color(QPalette::WindowText);
    EXPECT_NEAR(bodyColour.alphaF(), 0.85, 0.01);
    // QColor::rgb() leaves the alpha out, so this compares the hue alone, while the line before
    // checks the opacity of 0.85.
    EXPECT_EQ(bodyColour.rgb(), subjectColour.rgb()) << "the text colour, only less opaque";
    EXPECT_EQ(screen.findChild<QLabel*>("sampleCardCaption")->font().weight(), QFont::Medium);
}

}  // namespace
}  // namespace tolvane
