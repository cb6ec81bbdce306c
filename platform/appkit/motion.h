#pragma once

#include <QEasingCurve>
#include <memory>

#include "platform/appkit/desktop_motion.h"

class QVariantAnimation;
class QWidget;

namespace tolvane {

// What every animation of the screens shares: whether the desktop wants motion at all, the
// timing curves, and starting an animation so that a desktop without motion gets the end at once.
namespace Motion {

// True when changes should happen without animation: the desktop followed by `followDesktop`
// turned its animations off, or the widget's style gives widget animations no duration (a user
// can pick or configure such a style). Qt's `UI_General` effect switch is not read: every platform
// theme of this system except KDE's leaves it off whatever the desktop says.
bool reduced(const QWidget* widget);

// The desktop whose switch for animations `reduced` follows from now on, in place of any before;
// none follows only the style. Given up when the Qt application ends.
void followDesktop(std::unique_ptr<DesktopMotion> desktop);

// The standard ease-in-out curve: a cubic Bézier through (0.42, 0) and (0.58, 1).
QEasingCurve easeInOut();

// A damped spring that moves from 0 towards 1 when let go at time 0. `response` is the period
// of the undamped oscillation in seconds; a `dampingFraction` below 1 overshoots and settles,
// 1 or more does not overshoot.
double springPosition(double seconds, double response, double dampingFraction);
// The time after which the spring stays within 0.1 % of its rest, in seconds.
double springSettlingSeconds(double response, double dampingFraction);

// Starts `animation` from its beginning, or, when motion is reduced for `widget`, sets its end
// value at once and reports it finished, so whatever follows the end happens as after a run.
void play(QVariantAnimation& animation, const QWidget* widget);

}  // namespace Motion
}  // namespace tolvane
