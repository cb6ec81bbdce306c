#include "app/setup/panel_placement.h"

#include <algorithm>

namespace tolvane::PanelPlacement {

std::optional<PanelRect> largestMailWindow(const std::vector<PanelRect>& mailWindows) {
    std::optional<PanelRect> largest;
    for (const PanelRect& window : mailWindows) {
        if (!(window.width > minimumMailWidth && window.height > minimumMailHeight)) continue;
        // Only a strictly larger window replaces the choice: the earlier one wins a tie.
        if (!largest || window.width * window.height > largest->width * largest->height) {
            largest = window;
        }
    }
    return largest;
}

PanelOrigin origin(double panelWidth, double panelHeight, std::optional<PanelRect> visibleArea,
                   const std::vector<PanelRect>& mailWindows) {
    const PanelRect area = visibleArea.value_or(assumedVisibleArea);
    const double w = panelWidth;
    const double h = panelHeight;
    PanelOrigin place{area.right() - w - margin, area.bottom() - h - margin};
    if (auto mail = largestMailWindow(mailWindows)) {
        if (mail->right() + gap + w <= area.right()) {
            place = {mail->right() + gap, mail->top()};
        } else if (mail->left() - gap - w >= area.left()) {
            place = {mail->left() - gap - w, mail->top()};
        } else if (const double right = area.right() - mail->right(),
                   left = mail->left() - area.left();
                   right > 0 || left > 0) {
            // Short of room on both sides: against the screen edge on the roomier side, so that
            // the panel covers as little of Mail's window as it can (its edge, not the message).
            place = {right >= left ? area.right() - w : area.left(), mail->top()};
        } else {
            place = {mail->right() - w - margin, mail->bottom() - h - margin};
        }
    }
    // The far edges are applied last, so an oversized panel keeps to the right edge and the top.
    place.x = std::min(std::max(place.x, area.left()), area.right() - w);
    place.y = std::max(std::min(place.y, area.bottom() - h), area.top());
    return place;
}

}  // namespace tolvane::PanelPlacement
