/*
 * Lays out the visible items in one row, sharing a single filtered list between the size queries
 * and the placing, so a hidden item takes neither width nor gap. setGeometry() starts from the
 * preferred widths, takes any shortage from the end, gives any surplus to the first item and then
 * places the row in reading order.
 */
#include "mail_client/header_line_layout.h"

#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace tolvane::mail_client {

HeaderLineLayout::~HeaderLineLayout() {
    // QLayout leaves its items to the subclass. The widgets behind them belong to their parent and
    // are not deleted here.
    qDeleteAll(items_);
}

void HeaderLineLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int HeaderLineLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* HeaderLineLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

// The caller owns the returned item from here on, as the destructor no longer reaches it.
QLayoutItem* HeaderLineLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem*> HeaderLineLayout::shownItems() const {
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) shown.append(item);
    }
    return shown;
}

int HeaderLineLayout::gap() const {
    // spacing() can be -1 when neither the layout nor the style sets one.
    return std::max(0, spacing());
}

QSize HeaderLineLayout::lineSize(QSize (QLayoutItem::*itemSize)() const) const {
    const QList<QLayoutItem*> shown = shownItems();
    QSize size(shown.isEmpty() ? 0 : gap() * static_cast<int>(shown.size() - 1), 0);
    for (const QLayoutItem* item : shown) {
        const QSize one = (item->*itemSize)();
        size.rwidth() += one.width();
        size.rheight() = std::max(size.height(), one.height());
    }
    return size.grownBy(contentsMargins());
}

QSize HeaderLineLayout::sizeHint() const {
    return lineSize(&QLayoutItem::sizeHint);
}

QSize HeaderLineLayout::minimumSize() const {
    return lineSize(&QLayoutItem::minimumSize);
}

Qt::Orientations HeaderLineLayout::expandingDirections() const {
    return Qt::Horizontal;
}

void HeaderLineLayout::setGeometry(const QRect& rect) {
    // This stores the rectangle that contentsRect() reads below, so it must come first.
    QLayout::setGeometry(rect);
    const QList<QLayoutItem*> shown = shownItems();
    if (shown.isEmpty()) return;
    const QRect line = contentsRect();
    const int count = static_cast<int>(shown.size());
    QList<int> widths;
    for (const QLayoutItem* item : shown) widths.append(item->sizeHint().width());
    int overflow = 0;
    for (const int width : widths) overflow += width;
    // Preferred widths 200 and 100 with a gap of 6 on a line of 250 give an overflow of 56. If the
    // minimums are 50 and 60, the last item gives 40 and the first 16, ending at 184 and 60.
    overflow -= line.width() - gap() * (count - 1);
    // From the end: first down to each item's minimum, then, on a line narrower than the
    // minimums, further.
    for (const bool belowMinimum : {false, true}) {
        for (int index = count - 1; index >= 0 && overflow > 0; --index) {
            // A minimum above the preferred width would make the amount given negative and widen
            // the item, so the floor is capped at the current width.
            const int floor =
                belowMinimum ? 0 : std::min(widths[index], shown[index]->minimumSize().width());
            const int given = std::min(overflow, widths[index] - floor);
            widths[index] -= given;
            overflow -= given;
        }
    }
    // A negative overflow is spare room: on a line of 400 the same items leave -94, and the first
    // grows to 294.
    if (overflow < 0) widths[0] -= overflow;

    const Qt::LayoutDirection direction =
        parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    int x = line.left();
    for (int index = 0; index < count; ++index) {
        const QRect place(x, line.top(), widths[index], line.height());
        // Positions are computed left to right and mirrored within the line for right-to-left
        // text, which puts the first item at the right.
        shown[index]->setGeometry(QStyle::visualRect(direction, line, place));
        x += widths[index] + gap();
    }
}

}  // namespace tolvane::mail_client
