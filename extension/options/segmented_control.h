#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace tolvane {

// A row of equally wide segments of which one is selected: the popup's choice control. Its width
// is exactly what its labels need; a grid neither stretches nor squeezes it.
class SegmentedControl : public QWidget {
  public:
    explicit SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int segmentCount() const;
    // The selected segment's index, -1 when none is selected.
    int selectedSegment() const;
    // Selects a segment without reporting it (-1 or an index out of range clears the selection).
    void setSelectedSegment(int index);
    QAbstractButton* segment(int index) const;

    // Called with the segment the user clicked, also when it was already selected.
    std::function<void(int index)> onChanged;

  private:
    QButtonGroup* group_ = nullptr;
};

}  // namespace tolvane
