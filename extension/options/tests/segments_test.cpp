/*
 * Tests a row of buttons that shows and sets one value out of a typed list. The fixture stands in
 * for the model: its binding reads `value` and logs each write in `writes`. update(binding())
 * carries the value to the buttons, and a click carries a choice back. The tests give the control
 * no parent, so each takes it into a unique_ptr to have it deleted.
 */
#include "extension/options/segments.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

// `d` is left out of the offered choices, to serve as a bound value that has no segment.
enum class Pick { a, b, c, d };

// The enumerator's number indexes "abcd", so Pick::b, which is 1, gives "b choice". A new
// enumerator needs its letter at the same place.
std::string title(const Pick& pick) {
    return std::string(1, "abcd"[static_cast<int>(pick)]) + " choice";
}

class SegmentsTest : public ::testing::Test {
  protected:
    void SetUp() override { test_support::ensureOffscreenApplication(); }

    Binding<Pick> binding() {
        return {[this] { return value; },
                [this](const Pick& next) {
                    value = next;
                    // Logged even when the value stays the same, which is how a repeated click can
                    // be seen.
                    writes.push_back(next);
                }};
    }

    // Not the first choice, so that selecting segment 1 shows the value was read; segment 0 is
    // also where an unknown value ends up.
    Pick value = Pick::b;
    std::vector<Pick> writes;
};

TEST_F(SegmentsTest, UpdateSelectsTheBoundValueWithoutWriting) {
    Segments<Pick> segments({Pick::a, Pick::b, Pick::c}, title, "Choice");
    auto* control = segments.control();
    std::unique_ptr<QWidget> owner(control);
    EXPECT_EQ(control->segmentCount(), 3);
    EXPECT_EQ(control->segment(1)->text(), "b choice");
    EXPECT_EQ(control->accessibleName(), "Choice");
    EXPECT_EQ(control->selectedSegment(), -1);  // nothing until the first update

    segments.update(binding());
    EXPECT_EQ(control->selectedSegment(), 1);
    value = Pick::c;  // changed elsewhere (the model)
    segments.update(binding());
    EXPECT_EQ(control->selectedSegment(), 2);
    value = Pick::d;  // not offered: the first segment, and the value stays
    segments.update(binding());
    EXPECT_EQ(control->selectedSegment(), 0);
    EXPECT_EQ(value, Pick::d);
    // Holds after three updates, including the one that fell back to the first segment: showing a
    // fallback must not overwrite the model's value.
    EXPECT_TRUE(writes.empty());
}

TEST_F(SegmentsTest, EveryClickWritesEvenTheSelectedOne) {
    Segments<Pick> segments({Pick::a, Pick::b, Pick::c}, title, "Choice");
    std::unique_ptr<QWidget> owner(segments.control());
    segments.update(binding());
    segments.control()->segment(2)->click();
    // The segment is already selected by the click before, yet the setter must run again, hence
    // two entries of `c`.
    segments.control()->segment(2)->click();
    EXPECT_EQ(writes, (std::vector<Pick>{Pick::c, Pick::c}));
    EXPECT_EQ(segments.control()->selectedSegment(), 2);
}

// One label is a single letter and the other is long, so equal widths cannot come from the labels
// themselves. The fixed size policy then keeps a layout from stretching or shrinking the control.
TEST_F(SegmentsTest, EqualWidthsThatTheLayoutKeeps) {
    Segments<Pick> segments(
        {Pick::a, Pick::b},
        [](const Pick& p) {
            return p == Pick::a ? std::string("x") : std::string("a much longer label");
        },
        "Choice");
    auto* control = segments.control();
    std::unique_ptr<QWidget> owner(control);
    EXPECT_EQ(control->segment(0)->width(), control->segment(1)->width());
    EXPECT_EQ(control->segment(0)->sizeHint().width() <= control->segment(0)->width(), true);
    EXPECT_EQ(control->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST_F(SegmentsTest, NoChoicesNeverWrite) {
    Segments<Pick> segments({}, title, "Choice");
    std::unique_ptr<QWidget> owner(segments.control());
    segments.update(binding());
    EXPECT_EQ(segments.control()->segmentCount(), 0);
    // With no segments there is no first one to fall back to, so the selection stays at -1
    // although the bound value is `b`.
    EXPECT_EQ(segments.control()->selectedSegment(), -1);
    EXPECT_TRUE(writes.empty());
}

}  // namespace
}  // namespace tolvane
