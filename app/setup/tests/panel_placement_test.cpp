/*
 * Checks where a panel's top-left corner lands beside a mail window. A table of cases passes a
 * fixed 330 × 300 panel, an optional visible area and a list of mail windows to one function and
 * compares the corner it returns. A second test makes the area smaller than the panel. No state
 * passes from one case to the next, so cases can be added or reordered freely.
 */
#include "app/setup/panel_placement.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// Top-left coordinates: y grows downwards. A 1920 × 1050 visible area below a 30-high top bar.
constexpr PanelRect screen{0, 30, 1920, 1050};
constexpr double w = 330;
constexpr double h = 300;

// The order of choice these cases pin down: right of the window with a gap of 12, else left of it
// with the same gap (720 - 12 - 330 = 378), else against the screen edge on the roomier side. The
// y is the window's top held inside the area, so 900 becomes 1080 - 300 = 780.
TEST(PanelPlacementTest, BesideTheLargestMailWindowAtEachScreenEdge) {
    struct Case {
        const char* name;
        std::optional<PanelRect> area;
        std::vector<PanelRect> mail;
        PanelOrigin expected;
    };
    // One point short: 341 + 1238 + 12 + 330 = 1921 overshoots the right edge and 341 - 12 - 330 =
    // -1 the left. Both sides have 341 free, and the tie goes right: 1920 - 330 = 1590.
    const Case cases[] = {
        {"flush left, 1200 wide: to its right, 12 away, tops aligned",
         screen,
         {{0, 100, 1200, 800}},
         {1212, 100}},
        {"flush right: to its left", screen, {{720, 100, 1200, 800}}, {378, 100}},
        {"exactly room on the right (1578 + 12 + 330 = 1920)",
         screen,
         {{378, 100, 1200, 800}},
         {1590, 100}},
        {"one point short on both sides: against the right edge, still clear of the window",
         screen,
         {{341, 100, 1238, 800}},
         {1590, 100}},
        {"Mail's 1100 × 700 at the left of a 1440 × 900 screen: beside it, 10 away",
         PanelRect{0, 0, 1440, 900},
         {{0, 0, 1100, 700}},
         {1110, 0}},
        {"centred with 170 on each side: the right edge, over Mail's edge only",
         PanelRect{0, 0, 1440, 900},
         {{170, 100, 1100, 700}},
         {1110, 100}},
        {"more room on the left: the left edge",
         PanelRect{0, 0, 1440, 900},
         {{250, 100, 1100, 700}},
         {0, 100}},
        {"filling the area: inside, 20 from its right and bottom",
         screen,
         {{0, 30, 1920, 1050}},
         {1570, 760}},
        {"at the top edge: tops aligned with the area's top",
         screen,
         {{0, 30, 1200, 600}},
         {1212, 30}},
        {"near the bottom edge: pushed up to stay on screen",
         screen,
         {{0, 900, 1200, 250}},
         {1212, 780}},
        {"above the area (a window partly off screen): pulled down to the area's top",
         screen,
         {{0, -200, 1200, 600}},
         {1212, 30}},
        {"300 × 500 is not wider than 300: the screen's bottom-right corner",
         screen,
         {{0, 100, 300, 500}},
         {1570, 760}},
        {"301 × 200 is not taller than 200", screen, {{0, 100, 301, 200}}, {1570, 760}},
        {"no mail window: bottom-right corner, 20 from both edges", screen, {}, {1570, 760}},
        {"the larger of two decides",
         screen,
         {{0, 100, 400, 300}, {900, 200, 900, 600}},
         {558, 200}},
        {"equal areas: the earlier one in the list decides",
         screen,
         {{0, 100, 600, 400}, {1000, 300, 400, 600}},
         {612, 100}},
        {"no screen: an assumed 1440 × 900 area", std::nullopt, {}, {1090, 580}},
        {"no screen, with a mail window", std::nullopt, {{0, 0, 1000, 700}}, {1012, 0}},
        {"an area that does not start at 0",
         PanelRect{1920, 0, 1280, 1024},
         {{1920, 50, 900, 700}},
         {2832, 50}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelPlacement::origin(w, h, c.area, c.mail), c.expected) << c.name;
    }
}

// The x is 300 - 330 = -30, so the panel overhangs on the left and the corner's usual inset of 20
// is given up. The y stays at the area's top, 30, although the bottom is then cut off.
TEST(PanelPlacementTest, APanelLargerThanTheAreaKeepsToItsRightAndTopEdges) {
    const PanelRect small{0, 30, 300, 200};
    EXPECT_EQ(PanelPlacement::origin(w, h, small, {}), (PanelOrigin{-30, 30}));
    EXPECT_EQ(PanelPlacement::origin(w, h, small, {{0, 30, 1200, 800}}), (PanelOrigin{-30, 30}));
}

}  // namespace
}  // namespace tolvane
