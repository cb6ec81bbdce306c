#pragma once

#include <QEasingCurve>

class QVariantAnimation;
class QWidget;

namespace tolvane {

// What every animation of the screens shares: whether the desktop wants motion at all, the
// timing curves, and starting an animation so that a desktop without motion gets the end at once.
namespace Motion {

// True when changes should happen without animation. Qt passes the desktop's choice through the
// widget's style: a style that gives widget animations no duration (KDE's style does so when the
// desktop's animations are off, and a user can pick or configure such a style). Qt's
// `UI_General` effect switch is not read: every platform theme of this system except KDE's
// leaves it off whatever the desktop says, and KDE's switch already reaches its style.
bool reduced(const QWidget* widget);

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
