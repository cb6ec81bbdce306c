/*
 * Checks the layout helpers shared by the onboarding steps: redrawing on changes, the button that
 * closes the panel, and the centred column with its title and explanation. Signals come from a
 * scripted flow and its downloads object, and plain widgets stand in for the screens, so each
 * helper is tested apart from a real step.
 */
#include "app/onboarding/step_layout.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/onboarding/onboarding_widgets.h"
#include "app/onboarding/tests/scripted_flow.h"
#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

// A view that counts its redraws.
class CountingView : public QWidget {
  public:
    // Passed to follow() as a member function pointer, so the count shows exactly how often the
    // helper asked for a redraw.
    void render() { ++renders; }
    int renders = 0;
};

class StepLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override { test_support::ensureOffscreenApplication(); }

    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    // Built from clock_, so it has to be declared after it.
    test_support::ScriptedFlow flow_{clock_};
};

TEST_F(StepLayoutTest, AFollowingViewDrawsNowAndOnEveryChangeOfWhatItShows) {
    CountingView flowOnly;
    CountingView both;
    // The counts of 1 below come from this call itself: a view is drawn on following, without
    // waiting for a signal.
    StepLayout::follow(&flowOnly, &CountingView::render, flow_);
    StepLayout::follow(&both, &CountingView::render, flow_, &flow_.downloads());
    EXPECT_EQ(flowOnly.renders, 1);
    EXPECT_EQ(both.renders, 1);
    flow_.publish();
    EXPECT_EQ(flowOnly.renders, 2);
    EXPECT_EQ(both.renders, 2);
    // Sent by the downloads object alone, so only the view that passed it goes from 2 to 3.
    emit flow_.downloads().changed();
    EXPECT_EQ(flowOnly.renders, 2) << "a view without the downloads ignores them";
    EXPECT_EQ(both.renders, 3);
}

TEST_F(StepLayoutTest, TheClosePanelButtonClosesThePanelAndIsNeverTheDefault) {
    QWidget panel;
    int closed = 0;
    auto* back = StepLayout::closePanelButton("Back to Tolvane", "backToTolvaneButton", &panel,
                                              [&closed] { ++closed; });
    EXPECT_EQ(back->objectName(), "backToTolvaneButton");
    EXPECT_EQ(back->text(), "Back to Tolvane");
    EXPECT_FALSE(back->autoDefault()) << "Return belongs to the step's own button";
    back->click();
    EXPECT_EQ(closed, 1);
    // A null callback is allowed; the click must not try to call it.
    auto* without = StepLayout::closePanelButton("Back", "back", &panel, nullptr);
    without->click();  // no panel to close: nothing happens
}

TEST_F(StepLayoutTest, AStepsTitleAndExplanationSitCentredInItsColumn) {
    QWidget screen;
    auto* column = StepLayout::centredColumn(&screen, 22);
    EXPECT_EQ(column->contentsMargins(), QMargins(32, 32, 32, 32));
    EXPECT_EQ(column->spacing(), 22);
    // The one item is the opening stretch, which puts the title at index 1 and the explanation at
    // index 2.
    ASSERT_EQ(column->count(), 1);
    EXPECT_TRUE(column->itemAt(0)->spacerItem()) << "opens with a stretch";
    auto* title = StepLayout::addTitle(column, "You're all set", "doneScreenTitle", &screen);
    auto* explanation = StepLayout::addExplanation(column, "mailScreenExplanation", &screen);
    EXPECT_EQ(title->text(), "You're all set");
    EXPECT_EQ(title->alignment(), Qt::AlignCenter);
    // A reference label gets its font from the shared helper, so the whole font is compared and
    // not just the size of 24.
    QLabel stepTitle;
    OnboardingWidgets::applyTitleFont(&stepTitle, 24);
    EXPECT_EQ(title->font(), stepTitle.font()) << "every step's title has the one title size";
    EXPECT_EQ(explanation->alignment(), Qt::AlignCenter);
    EXPECT_EQ(explanation->minimumWidth(), 440)
        << "a fixed width lets the lines wrap to full height";
    EXPECT_EQ(explanation->maximumWidth(), 440);
    // This centres the 440-wide label within the column; the label's own alignment, checked above,
    // centres the text inside it.
    EXPECT_EQ(column->itemAt(2)->alignment(), Qt::AlignHCenter);
}

}  // namespace
}  // namespace tolvane
