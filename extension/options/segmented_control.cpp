/*
 * Builds a row of checkable buttons in an exclusive group whose button ids are the segment
 * indexes, so selection, lookup and click reports share one numbering. The group itself holds the
 * selection; no copy is kept here that could drift from it.
 */
#include "extension/options/segmented_control.h"

#include <algorithm>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace tolvane {

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    int widest = 0;
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i], this);
        button->setObjectName(QStringLiteral("segment%1").arg(i));
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
        group_->addButton(button, i);
        layout->addWidget(button);
        widest = std::max(widest, button->sizeHint().width());
    }
    // Every segment as wide as the widest label.
    for (auto* button : group_->buttons()) button->setFixedWidth(widest);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // idClicked comes from user clicks and from click(), not from setChecked(), which is why
    // setSelectedSegment can move the selection without calling onChanged.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (onChanged) onChanged(id);
    });
}

int SegmentedControl::segmentCount() const {
    return static_cast<int>(group_->buttons().size());
}

int SegmentedControl::selectedSegment() const {
    // The group answers -1 when no button is checked.
    return group_->checkedId();
}

void SegmentedControl::setSelectedSegment(int index) {
    if (index >= 0 && index < segmentCount()) {
        group_->button(index)->setChecked(true);
        return;
    }
    if (auto* checked = group_->checkedButton()) {
        // An exclusive group keeps one button checked; lift that for a moment to clear it.
        group_->setExclusive(false);
        checked->setChecked(false);
        // Exclusivity has to be restored, or later clicks could leave several segments checked.
        group_->setExclusive(true);
    }
}

QAbstractButton* SegmentedControl::segment(int index) const {
    // Null for an index without a button, so callers can loop until null.
    return group_->button(index);
}

}  // namespace tolvane
