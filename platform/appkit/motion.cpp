#include "platform/appkit/motion.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QSignalBlocker>
#include <QStyle>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>
#include <numbers>

namespace tolvane::Motion {

namespace {

// The main thread's: every caller is a widget or its animation.
std::unique_ptr<DesktopMotion>& followedDesktop() {
    static std::unique_ptr<DesktopMotion> desktop;
    return desktop;
}

void stopFollowingDesktop() {
    followedDesktop().reset();
}

}  // namespace

void followDesktop(std::unique_ptr<DesktopMotion> desktop) {
    followedDesktop() = std::move(desktop);
    static bool givenUpAtTheEnd = false;
    // Its watches are Qt objects, which go before the application does.
    if (!givenUpAtTheEnd && QCoreApplication::instance()) {
        givenUpAtTheEnd = true;
        qAddPostRoutine(&stopFollowingDesktop);
    }
}

bool reduced(const QWidget* widget) {
    if (const auto& desktop = followedDesktop(); desktop && desktop->animationsOff()) return true;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    if (!style) return true;
    return style->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, widget) <= 0;
}

QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

namespace {

double angularFrequency(double response) {
    return 2 * std::numbers::pi / std::max(response, 1e-3);
}

}  // namespace

double springPosition(double seconds, double response, double dampingFraction) {
    if (seconds <= 0) return 0;
    const double omega = angularFrequency(response);
    const double zeta = std::max(dampingFraction, 0.0);
    if (zeta >= 1) {
        // Critically damped: the fastest approach without overshoot.
        return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
    }
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * seconds);
    return 1 - decay * (std::cos(damped * seconds) +
                        zeta * omega / damped * std::sin(damped * seconds));
}

double springSettlingSeconds(double response, double dampingFraction) {
    const double omega = angularFrequency(response);
    const double zeta = std::clamp(dampingFraction, 0.05, 1.0);
    // The oscillation stays inside its decaying envelope, which is at most 1/sqrt(1 - zeta²)
    // times the plain exponential; critical damping is bounded by (1 + omega t) e^(-omega t),
    // which a factor of 10 more time covers well.
    if (zeta >= 1) return std::log(1000.0 * 10) / omega;
    return std::log(1000.0 / std::sqrt(1 - zeta * zeta)) / (zeta * omega);
}

void play(QVariantAnimation& animation, const QWidget* widget) {
    animation.stop();
    if (!reduced(widget)) {
        animation.start();
        return;
    }
    // An animation that already stands at its end reports nothing when set there again, so it
    // goes back to its start first, quietly.
    {
        const QSignalBlocker quiet(&animation);
        animation.setCurrentTime(0);
    }
    animation.setCurrentTime(animation.duration());
    // A property animation writes its property only while it runs.
    if (auto* property = qobject_cast<QPropertyAnimation*>(&animation);
        property && property->targetObject()) {
        property->targetObject()->setProperty(property->propertyName().constData(),
                                              property->endValue());
    }
    emit animation.finished();
}

}  // namespace tolvane::Motion
