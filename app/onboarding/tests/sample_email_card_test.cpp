/*
 * Checks the timed flip of the sample e-mail card between its foreign and its translated side.
 * Waiting is driven by a fake clock, while the turn itself is a Qt animation that the tests push
 * to its end by hand. The card's translated() tells which side it has turned to, and the subject
 * label tells what is drawn.
 */
#include "app/onboarding/sample_email_card.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVariantAnimation>
#include <memory>

#include "app/onboarding/sample_text.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/main_queue.h"

namespace tolvane {
namespace {

class SampleEmailCardTest : public ::testing::Test {
  protected:
    void SetUp() override { test_support::ensureOffscreenApplication(); }

    // The drain has to follow the step in time; otherwise work that a due timer put on the main
    // queue would still be waiting when the test looks.
    void advance(double seconds) {
        clock_->advance(seconds);
        MainQueue::drain();
    }
    // The flip between the sides is an animation; these tests look at the side it ends on.
    static void endFlip(SampleEmailCard& card) {
        // Jumping to the full duration finishes the turn without real time passing, and leaves the
        // fake clock where it was.
        card.flip()->setCurrentTime(card.flip()->duration());
    }
    static QString subject(const SampleEmailCard& card) {
        return card.findChild<QLabel*>("sampleCardSubject")->text();
    }

    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
};

TEST_F(SampleEmailCardTest, FlipsAfterTwoAndAHalfThenFourSeconds) {
    SampleEmailCard card("es", "en", clock_);
    const QString spanish = QString::fromStdString(SampleText::email("es").subject);
    const QString english = QString::fromStdString(SampleText::email("en").subject);
    EXPECT_EQ(subject(card), spanish);
    advance(2.4);
    EXPECT_FALSE(card.translated());
    advance(0.1);
    EXPECT_TRUE(card.translated());
    endFlip(card);
    EXPECT_EQ(subject(card), english);
    EXPECT_EQ(card.findChild<QLabel*>("sampleCardSymbol")->property("symbol").toString(),
              "character.bubble.fill");
    // The four seconds count from the flip at 2.5 s: at 6.4 s the translation still shows, and at
    // 6.5 s the card turns back.
    advance(3.9);
    EXPECT_TRUE(card.translated());
    advance(0.1);
    EXPECT_FALSE(card.translated());
    endFlip(card);
    EXPECT_EQ(subject(card), spanish);
}

TEST_F(SampleEmailCardTest, NewLanguagesStartOnTheForeignSideWithAFreshWait) {
    SampleEmailCard card("es", "en", clock_);
    advance(2.5);
    ASSERT_TRUE(card.translated());
    advance(1.0);
    card.setLanguages("fr", "de");
    EXPECT_FALSE(card.translated());
    // No endFlip() here: a new pair shows its foreign text at once, without a turn.
    EXPECT_EQ(subject(card), QString::fromStdString(SampleText::email("fr").subject));
    // The old pair's timer (due 3.0 s from here) must not flip the new pair early.
    advance(2.4);
    EXPECT_FALSE(card.translated());
    advance(0.1);
    EXPECT_TRUE(card.translated());
    // One timer means the old pair's was cancelled, not merely ignored when it fires.
    EXPECT_EQ(clock_->pendingTimers(), 1u);
}

TEST_F(SampleEmailCardTest, AGoneCardLeavesNoTimerBehind) {
    {
        // The inner scope destroys the card while its first wait is still running.
        SampleEmailCard card("es", "en", clock_);
        EXPECT_EQ(clock_->pendingTimers(), 1u);
    }
    EXPECT_EQ(clock_->pendingTimers(), 0u);
    advance(10);  // nothing to fire into
}

}  // namespace
}  // namespace tolvane
