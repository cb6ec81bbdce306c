#include <QWidget>

#include <gtest/gtest.h>

#include "mail_client/header_line_layout.h"

namespace tolvane {
namespace {

using mail_client::HeaderLineLayout;

// A widget that asks for `hint` and gives way down to `minimum` in width.
class Item : public QWidget {
  public:
    Item(int hint, int minimum, QWidget* parent)
        : QWidget(parent), hint_(hint, 20), minimum_(minimum, 20) {}
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return minimum_; }

  private:
    QSize hint_;
    QSize minimum_;
};

// The last item gives way first, down to its minimum, then the one before it; below the sum of
// the minimums the last one still goes first. Room left over goes to the first item, so the
// last stands at the line's end; a right-to-left line is the mirror image.
TEST(HeaderLineLayoutTest, TheLastItemGivesWayFirstAndTheFirstTakesTheRoomLeft) {
    struct Case {
        int lineWidth;
        Qt::LayoutDirection direction;
        QRect first;
        QRect last;
    };
    const Case cases[] = {
        {500, Qt::LeftToRight, {0, 0, 340, 20}, {350, 0, 150, 20}},
        {360, Qt::LeftToRight, {0, 0, 200, 20}, {210, 0, 150, 20}},
        {300, Qt::LeftToRight, {0, 0, 200, 20}, {210, 0, 90, 20}},
        {250, Qt::LeftToRight, {0, 0, 200, 20}, {210, 0, 40, 20}},
        {200, Qt::LeftToRight, {0, 0, 150, 20}, {160, 0, 40, 20}},
        {60, Qt::LeftToRight, {0, 0, 40, 20}, {50, 0, 10, 20}},
        {300, Qt::RightToLeft, {100, 0, 200, 20}, {0, 0, 90, 20}},
    };
    for (const Case& c : cases) {
        QWidget line;
        line.setLayoutDirection(c.direction);
        auto* first = new Item(200, 40, &line);
        auto* last = new Item(150, 40, &line);
        auto* layout = new HeaderLineLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(first);
        layout->addWidget(last);
        line.setLayout(layout);
        EXPECT_EQ(layout->sizeHint(), QSize(360, 20));
        EXPECT_EQ(layout->minimumSize(), QSize(90, 20));
        layout->setGeometry(QRect(0, 0, c.lineWidth, 20));
        const auto text = [](const QRect& r) {
            return std::to_string(r.x()) + "+" + std::to_string(r.width());
        };
        EXPECT_EQ(text(first->geometry()), text(c.first)) << c.lineWidth;
        EXPECT_EQ(text(last->geometry()), text(c.last)) << c.lineWidth;
        EXPECT_EQ(first->height(), 20);
    }
}

}  // namespace
}  // namespace tolvane
