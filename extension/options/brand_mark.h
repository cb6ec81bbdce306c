#pragma once

#include <QImage>
#include <optional>

class QLabel;
class QWidget;

namespace tolvane {

// The popup header's brand mark, 28 by 28 and silent for accessibility: `icon` when there is
// one, else the "translate" symbol in the accent colour.
QLabel* brandMark(const std::optional<QImage>& icon, QWidget* parent);

}  // namespace tolvane
