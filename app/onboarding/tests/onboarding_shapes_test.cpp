/*
 * Draws onboarding widgets offscreen and compares single pixels with colors worked out from the
 * widget's own palette. Each test runs its checks once under the style's standard palette and once
 * under a dark one, building the widgets anew each time. A widget is laid out in a temporary
 * window, grabbed as an image and detached again, after which its corners, edges and interior are
 * sampled. Expected colors come from blending translucent fills and outlines over the window
 * color.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

#include "app/onboarding/languages_screen.h"
#include "app/onboarding/proof_views.h"
#include "app/onboarding/sample_email_card.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/clock.h"

namespace tolvane {
namespace {

// A desktop palette in which text is light on dark.
QPalette darkPalette() {
    QPalette dark;
    // Window and Base lie 8 apart in each channel, twice the tolerance of near(), so a dark card
    // filled with the wrong one of them still fails.
    dark.setColor(QPalette::Window, QColor(0x24, 0x24, 0x26));
    dark.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf7));
    dark.setColor(QPalette::Base, QColor(0x1c, 0x1c, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf7));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    dark.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf7));
    dark.setColor(QPalette::PlaceholderText, QColor(0x98, 0x98, 0x9f));
    dark.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// Multiplies the alpha already there instead of replacing it: a color at 0.5 given 0.4 ends at
// 0.2. That matters for palette roles that are translucent themselves.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// `top` laid over the opaque `bottom`, `coverage` of it.
QColor over(const QColor& top, const QColor& bottom, double coverage = 1.0) {
    // A coverage of 0.5 stands for a shape whose edge runs through the middle of the pixel. Red 28
    // over 36 at half coverage gives 32.
    const double a = top.alphaF() * coverage;
    // Adding 0.5 before the cast rounds to the nearest whole value, since the cast alone would cut
    // the fraction off.
    auto mix = [a](int t, int b) { return static_cast<int>(t * a + b * (1 - a) + 0.5); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                  mix(top.blue(), bottom.blue()));
}

::testing::AssertionResult near(const QImage& image, QPoint at, const QColor& expected) {
    const QColor seen = image.pixelColor(at);
    // Allowed difference per channel, which leaves room for rounding and antialiasing. Alpha is
    // not compared.
    constexpr int tolerance = 4;
    if (std::abs(seen.red() - expected.red()) <= tolerance &&
        std::abs(seen.green() - expected.green()) <= tolerance &&
        std::abs(seen.blue() - expected.blue()) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "at (" << at.x() << ", " << at.y() << ") " << seen.name().toStdString()
           << ", expected " << expected.name().toStdString();
}

class OnboardingShapesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The application has to exist before its style is asked for a palette or a widget is
        // built.
        test_support::ensureOffscreenApplication();
        light_ = QApplication::style()->standardPalette();
    }
    // The palette belongs to the whole application, so a dark one left behind would carry over
    // into later tests.
    void TearDown() override { QApplication::setPalette(light_); }

    // Each palette in turn as the desktop's, for shapes made after it was set.
    void inEachPalette(const std::function<void(const char*)>& check) {
        for (const auto& [name, palette] : std::vector<std::pair<const char*, QPalette>>{
                 {"light", light_}, {"dark", darkPalette()}}) {
            SCOPED_TRACE(name);
            QApplication::setPalette(palette);
            // A failed ASSERT inside `check` returns from that call only, so the other palette is
            // still tried.
            check(name);
        }
    }

    // `widget` laid out in a window of `width` at the size it gets there, then drawn.
    static QImage drawnInWindow(QWidget* widget, int width) {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // Makes `window` the parent of `widget` for as long as the drawing takes.
        column->addWidget(widget);
        window.setFixedWidth(width);
        window.adjustSize();
        const QImage image = widget->grab().toImage();
        // Without this, `window` would delete `widget` on leaving the scope, and the caller's
        // unique_ptr would delete it a second time.
        widget->setParent(nullptr);
        return image;
    }

    QPalette light_;
};

TEST_F(OnboardingShapesTest, TheSampleCardIsRoundedOnTheTextBackgroundWithAFaintOutline) {
    inEachPalette([](const char*) {
        auto clock = std::make_shared<FakeClock>();
        auto* card = new SampleEmailCard("es", "en", clock);
        std::unique_ptr<QWidget> owner(card);
        const QImage image = drawnInWindow(card, 460);
        // Also shows that one image pixel is one layout unit, which the sample points rely on.
        ASSERT_EQ(image.width(), 460);
        const QPalette palette = card->palette();
        const QColor window = palette.color(QPalette::Window);
        const QColor base = palette.color(QPalette::Base);
        const QColor outline = withOpacity(palette.color(QPalette::WindowText), 0.10);
        const int h = image.height();
        // The corners are cut round; the sides carry the line over the card's edge.
        EXPECT_TRUE(near(image, {1, 1}, window));
        EXPECT_TRUE(near(image, {image.width() - 2, h - 2}, window));
        // The outline is centered on the edge, so the outermost pixel is half card, half window
        // beneath the line. In dark red values: 28 over 36 gives 32, then 242 at 0.10 gives 53.
        EXPECT_TRUE(near(image, {image.width() / 2, 0}, over(outline, over(base, window, 0.5))));
        EXPECT_TRUE(near(image, {0, h / 2}, over(outline, over(base, window, 0.5))));
        // Inside, below the text: the background of text.
        EXPECT_TRUE(near(image, {image.width() / 2, h - 5}, base));
    });
}

TEST_F(OnboardingShapesTest, ChipsAreRoundedAndTintedByWhetherTheyAreChosen) {
    inEachPalette([](const char*) {
        for (const bool selected : {true, false}) {
            SCOPED_TRACE(selected ? "chosen" : "not chosen");
            auto* chip = new LanguageChip("fr", selected, false, nullptr);
            std::unique_ptr<QWidget> owner(chip);
            const QImage image = drawnInWindow(chip, 180);
            ASSERT_GE(image.height(), 34);
            const QPalette palette = chip->palette();
            const QColor window = palette.color(QPalette::Window);
            const QColor tint =
                selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::WindowText);
            // In the dark palette an unchosen chip's red goes from 36 to 44, just enough to tell
            // it from the window.
            const QColor fill = withOpacity(tint, selected ? 0.12 : 0.04);
            const QColor outline = withOpacity(tint, selected ? 0.60 : 0.10);
            const int h = image.height();
            EXPECT_TRUE(near(image, {0, 0}, window));
            EXPECT_TRUE(near(image, {image.width() - 1, h - 1}, window));
            EXPECT_TRUE(
                near(image, {image.width() / 2, 0}, over(outline, over(fill, window, 0.5))));
            // Four pixels in, the point is past the outline and shows the fill alone.
            EXPECT_TRUE(near(image, {4, h / 2}, over(fill, window)));
        }
    });
}

TEST_F(OnboardingShapesTest, TheBannerPreviewIsRoundedAndItsOptionsACapsule) {
    inEachPalette([](const char*) {
        auto* banner = new BannerPreview("Spanish");
        std::unique_ptr<QWidget> owner(banner);
        const QImage image = drawnInWindow(banner, 420);
        const QPalette palette = banner->palette();
        const QColor window = palette.color(QPalette::Window);
        const QColor secondary = palette.color(QPalette::PlaceholderText);
        const int h = image.height();
        EXPECT_TRUE(near(image, {0, 0}, window));
        EXPECT_TRUE(near(image, {image.width() - 1, h - 1}, window));
        EXPECT_TRUE(near(image, {4, h / 2}, over(withOpacity(secondary, 0.1), window)));

        // Looked up by object name, so renaming the label breaks the test. The banner owns it, and
        // `owner` keeps both alive.
        auto* options = banner->findChild<QLabel*>("bannerPreviewOptions");
        ASSERT_TRUE(options);
        EXPECT_EQ(options->text(), "Options");
        // Grabbed on its own, the label has the window color behind it and not the banner's tint.
        const QImage capsule = options->grab().toImage();
        const int ch = capsule.height();
        ASSERT_GE(ch, 10);
        const QColor stroke = withOpacity(secondary, 0.4);
        // Round ends: the corners stay clear, the top and the ends' middles carry the line.
        EXPECT_TRUE(near(capsule, {1, 1}, window));
        EXPECT_TRUE(near(capsule, {capsule.width() - 2, ch - 2}, window));
        // Nothing is filled under the line, so no half coverage is needed here, unlike the card
        // and the chips.
        EXPECT_TRUE(near(capsule, {capsule.width() / 2, 0}, over(stroke, window)));
        EXPECT_TRUE(near(capsule, {0, ch / 2}, over(stroke, window)));
        // Not filled.
        EXPECT_TRUE(near(capsule, {4, ch / 2}, window));
    });
}

}  // namespace
}  // namespace tolvane
