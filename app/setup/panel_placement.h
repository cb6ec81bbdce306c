#pragma once

#include <optional>
#include <vector>

namespace tolvane {

// A rectangle in the desktop's global coordinates: origin at the top-left, y growing downwards
// (the coordinates the mail client reports its window in and Qt places windows in).
struct PanelRect {
    double x = 0, y = 0, width = 0, height = 0;

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool operator==(const PanelRect&) const = default;
};

struct PanelOrigin {
    double x = 0, y = 0;
    bool operator==(const PanelOrigin&) const = default;
};

// Where the setup panel goes beside the mail client's largest window. Pure geometry, so that the
// rule can be checked without a screen or a mail client.
namespace PanelPlacement {

inline constexpr double gap = 12;                 // between the mail client's window and the panel
inline constexpr double margin = 20;              // from a corner
inline constexpr double minimumMailWidth = 300;   // a mail window counts only when wider
inline constexpr double minimumMailHeight = 200;  // and taller than this
// The area assumed when there is no screen at all.
inline constexpr PanelRect assumedVisibleArea{0, 0, 1440, 900};

// The largest window (by area) wider than 300 and taller than 200; on equal areas the earlier one
// in the list. Nothing when none counts.
std::optional<PanelRect> largestMailWindow(const std::vector<PanelRect>& mailWindows);

// The panel's top-left corner. Beside the largest mail window, tops aligned: to its right when the
// panel fits there, else to its left; when it fits on neither side, against the area's edge on the
// side with more room (the right on a tie), overlapping the window by what is missing; only a
// window that leaves no room on either side gets the panel inside it, 20 from its right and bottom
// edges. Without a mail window, 20 from the bottom-right corner of the visible area. The result is
// then kept inside the visible area; a panel larger than the area ends up at the area's right and
// top edges.
PanelOrigin origin(double panelWidth, double panelHeight, std::optional<PanelRect> visibleArea,
                   const std::vector<PanelRect>& mailWindows);

}  // namespace PanelPlacement
}  // namespace tolvane
