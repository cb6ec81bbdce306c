/*
 * Checks how the highlight of a two-tab switch moves: a click slides it along a spring, while
 * reduced motion or a selection set in code moves it at once. The fixture builds and shows a new
 * switch for each test and lets its layout settle, so that the button rectangles the tests compare
 * with are up to date. The sliding test pauses the animation and sets its time by hand, so the
 * positions it reads don't depend on how fast the test runs.
 */
#include "app/settings/glass_tab_switch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QVariantAnimation>
#include <optional>

#include "platform/appkit/motion.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/appkit/testing/reduced_motion.h"

namespace tolvane {
namespace {

class GlassTabSwitchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::ensureOffscreenApplication();
        tabs.emplace(std::vector<GlassTabSwitch::Tab>{{0, "Settings", "settingsTabButton"},
                                                      {1, "Languages", "languagesTabButton"}},
                     0);
        tabs->show();
        settle();
    }

    void settle() {
        // Layout requests are posted events, and handling one can post another, so a few rounds
        // are run instead of one.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
    QRect tabRect(int value) const { return tabs->button(value)->geometry(); }
    int highlightX() const { return tabs->highlight()->geometry().x(); }

    // Optional, so that SetUp can build the switch after the application exists; Qt aborts when a
    // widget is made before it.
    std::optional<GlassTabSwitch> tabs;
};

TEST_F(GlassTabSwitchTest, TheHighlightSpringsFromTheOldTabToTheClickedOne) {
    const QRect from = tabRect(0);
    EXPECT_EQ(tabs->highlight()->geometry(), from);
    tabs->button(1)->click();
    QVariantAnimation* slide = tabs->slide();
    ASSERT_EQ(slide->state(), QAbstractAnimation::Running);
    // The test's clock: the slide moves only when the test sets its time.
    slide->pause();
    settle();
    // Read only after settling, because the click changes the buttons' style sheets and the layout
    // may move them.
    const QRect to = tabRect(1);
    ASSERT_GT(to.x(), from.x());

    slide->setCurrentTime(0);
    EXPECT_EQ(tabs->highlight()->geometry(), from) << "starts on the old tab";
    EXPECT_TRUE(tabs->button(1)->isChecked()) << "selected at once";
    EXPECT_TRUE(tabs->button(0)->styleSheet().contains("white")) << "white where the highlight is";
    EXPECT_FALSE(tabs->button(1)->styleSheet().contains("white"));

    // Where the spring stands after 0.1 s (response 0.35 s, damping 0.7): past halfway.
    slide->setCurrentTime(100);
    const double s = Motion::springPosition(0.1, 0.35, 0.7);
    EXPECT_GT(s, 0.5);
    EXPECT_LT(s, 1.0);
    // The spring position is the share of the way covered: with tabs 100 px apart and s at 0.65,
    // the highlight stands 65 px along. One pixel of tolerance covers the rounding to whole
    // pixels.
    EXPECT_NEAR(highlightX(), from.x() + (to.x() - from.x()) * s, 1.0);
    EXPECT_TRUE(tabs->button(1)->styleSheet().contains("white")) << "past halfway";
    EXPECT_FALSE(tabs->button(0)->styleSheet().contains("white"));

    // It overshoots the new tab a little before it settles.
    int furthest = 0;
    for (int t = 0; t <= slide->duration(); t += 10) {
        slide->setCurrentTime(t);
        furthest = std::max(furthest, highlightX());
    }
    EXPECT_GT(furthest, to.x());
    // A spring with damping 0.7 overshoots by about 5 % of the distance, so a limit of a tenth
    // leaves room for rounding yet fails on a wilder swing.
    EXPECT_LE(furthest, to.x() + (to.x() - from.x()) / 10);

    slide->setCurrentTime(slide->duration());
    EXPECT_EQ(tabs->highlight()->geometry(), tabRect(1)) << "ends on the new tab";
    slide->stop();
    EXPECT_TRUE(tabs->button(1)->isChecked());
    EXPECT_FALSE(tabs->button(0)->isChecked());
}

TEST_F(GlassTabSwitchTest, WithoutMotionOrFromElsewhereTheHighlightJumps) {
    {
        // Lives only in this block, so that the part after it tests setSelection by itself.
        test_support::ReducedMotion noMotion;
        tabs->button(1)->click();
        EXPECT_EQ(tabs->slide()->state(), QAbstractAnimation::Stopped);
        settle();
        EXPECT_EQ(tabs->highlight()->geometry(), tabRect(1));
    }
    // A selection set by the window (a deep link's download request) does not slide.
    tabs->setSelection(0);
    EXPECT_EQ(tabs->slide()->state(), QAbstractAnimation::Stopped);
    settle();
    EXPECT_EQ(tabs->highlight()->geometry(), tabRect(0));
    // No tab with that value: no highlight.
    tabs->setSelection(7);
    EXPECT_TRUE(tabs->highlight()->isHidden());
}

}  // namespace
}  // namespace tolvane
