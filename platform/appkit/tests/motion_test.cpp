/*
 * Checks Motion on real Qt animations and on plain curve arithmetic. The tests run no event loop:
 * they move an animation by hand with setCurrentTime, so the results do not hang on the clock.
 * Reduced motion lasts as long as a ReducedMotion object lives, so its scope decides which checks
 * see it. The tests that make widgets first ensure the offscreen application, which a QWidget
 * needs; the easing and spring tests do without.
 */
#include "platform/appkit/motion.h"

#include <gtest/gtest.h>

#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

#include "platform/appkit/testing/offscreen_application.h"
#include "platform/appkit/testing/reduced_motion.h"

namespace tolvane {
namespace {

TEST(MotionTest, ADesktopStyleWithoutAnimationDurationMeansReducedMotion) {
    test_support::ensureOffscreenApplication();
    QWidget widget;
    EXPECT_FALSE(Motion::reduced(&widget));
    EXPECT_FALSE(Motion::reduced(nullptr));
    {
        test_support::ReducedMotion noMotion;
        EXPECT_TRUE(Motion::reduced(&widget));
        EXPECT_TRUE(Motion::reduced(nullptr));
    }
    EXPECT_FALSE(Motion::reduced(&widget));
}

TEST(MotionTest, PlayRunsOrEndsAtOnceWhenMotionIsReduced) {
    test_support::ensureOffscreenApplication();
    QWidget widget;
    for (const bool reduce : {false, true}) {
        // The guard exists only in the second pass. Declared before the animation, it outlives it,
        // so motion stays reduced until the animation is gone.
        std::optional<test_support::ReducedMotion> noMotion;
        if (reduce) noMotion.emplace();
        QVariantAnimation animation;
        animation.setStartValue(0.0);
        animation.setEndValue(10.0);
        animation.setDuration(300);
        // -1 lies outside the range 0 to 10, so reading 10 later proves that valueChanged was
        // delivered.
        double value = -1;
        int finished = 0;
        QObject::connect(&animation, &QVariantAnimation::valueChanged,
                         [&](const QVariant& v) { value = v.toDouble(); });
        QObject::connect(&animation, &QAbstractAnimation::finished, [&] { ++finished; });
        Motion::play(animation, &widget);
        if (reduce) {
            EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
            EXPECT_DOUBLE_EQ(value, 10.0);
            EXPECT_EQ(finished, 1);
            // Played again, it reports its end again.
            value = -1;
            Motion::play(animation, &widget);
            EXPECT_DOUBLE_EQ(value, 10.0);
            EXPECT_EQ(finished, 2);
        } else {
            EXPECT_EQ(animation.state(), QAbstractAnimation::Running);
            // Half of 300 ms on the default linear curve gives 10 * 150 / 300 = 5.
            animation.setCurrentTime(150);
            EXPECT_DOUBLE_EQ(value, 5.0);
            EXPECT_EQ(finished, 0);
            // Reaching the full duration stops the animation and emits finished within this call.
            animation.setCurrentTime(300);
            EXPECT_DOUBLE_EQ(value, 10.0);
            EXPECT_EQ(finished, 1);
        }
    }
}

TEST(MotionTest, WithoutMotionAPropertyAnimationStillWritesItsEnd) {
    test_support::ensureOffscreenApplication();
    QWidget widget;
    test_support::ReducedMotion noMotion;
    QPropertyAnimation animation(&widget, "windowOpacity");
    animation.setStartValue(0.0);
    animation.setEndValue(0.5);
    animation.setDuration(300);
    Motion::play(animation, &widget);
    // Qt keeps a window's opacity in steps of 1/255, so 0.5 reads back as about 0.498.
    EXPECT_NEAR(widget.windowOpacity(), 0.5, 0.01);
}

TEST(MotionTest, EaseInOutIsSymmetricAndSlowAtBothEnds) {
    const QEasingCurve curve = Motion::easeInOut();
    EXPECT_NEAR(curve.valueForProgress(0.0), 0.0, 1e-6);
    EXPECT_NEAR(curve.valueForProgress(0.5), 0.5, 1e-3);
    EXPECT_NEAR(curve.valueForProgress(1.0), 1.0, 1e-6);
    EXPECT_LT(curve.valueForProgress(0.1), 0.05);
    EXPECT_GT(curve.valueForProgress(0.9), 0.95);
    EXPECT_NEAR(curve.valueForProgress(0.25) + curve.valueForProgress(0.75), 1.0, 1e-3);
}

TEST(MotionTest, ASpringOvershootsOnceAndSettles) {
    const double response = 0.35;
    // The overshoot depends on the damping alone: exp(-pi * 0.7 / sqrt(1 - 0.49)) is about 0.046.
    const double damping = 0.7;
    const double settle = Motion::springSettlingSeconds(response, damping);
    EXPECT_GT(settle, 0.4);
    EXPECT_LT(settle, 0.8);
    EXPECT_DOUBLE_EQ(Motion::springPosition(0, response, damping), 0.0);
    double peak = 0;
    for (int i = 1; i <= 100; ++i) {
        peak = std::max(peak, Motion::springPosition(settle * i / 100, response, damping));
    }
    // A damping fraction of 0.7 overshoots by about 4.6 %.
    EXPECT_NEAR(peak, 1.046, 0.005);
    // Settled means staying near 1, not just crossing it, so the check goes on to three times the
    // settling time.
    for (double t = settle; t < settle * 3; t += 0.01) {
        EXPECT_NEAR(Motion::springPosition(t, response, damping), 1.0, 0.001) << t;
    }
    // Critically damped: never past the rest.
    for (double t = 0; t < 2; t += 0.01) EXPECT_LE(Motion::springPosition(t, response, 1.0), 1.0);
}

}  // namespace
}  // namespace tolvane
