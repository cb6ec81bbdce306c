/*
 * Paints small option widgets offscreen and judges them by what they show. The note tests set a
 * text, size the widget to it, grab it into an image and classify the pixels by colour, so a wrong
 * or missing mark fails even if the mark's name is right. The header test builds the label twice,
 * without an image and with one, and compares properties, pixmap and size.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <memory>

#include "extension/options/brand_mark.h"
#include "extension/options/saved_note.h"
#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

// The margin of 40 rejects greys and blended text edges: white fails because 255 is not above 255
// + 40.
bool isGreen(const QColor& color) {
    return color.green() > color.red() + 40 && color.green() > color.blue() + 40;
}

TEST(OptionsMarksTest, TheSavedNoteShowsAFilledGreenCheckCircleBeforeItsText) {
    test_support::ensureOffscreenApplication();
    SavedNote note({QStringLiteral("Translated"), QStringLiteral("Saved")});
    note.setNote(QStringLiteral("Saved"));
    note.resize(note.sizeHint());
    const QImage image = note.grab().toImage();
    QRect green;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Uniting with a null QRect gives the other rectangle, so the first green pixel starts
            // the bounding box.
            if (isGreen(image.pixelColor(x, y))) green |= QRect(x, y, 1, 1);
        }
    }
    // An empty box has no usable centre or edges, so the test has to stop here.
    ASSERT_FALSE(green.isEmpty()) << "no mark";
    // A round mark as tall as the text's capitals, filled out to its edge on every side (the check
    // is cut out of its middle); a check-mark glyph alone reaches no edge's middle.
    EXPECT_GE(green.height(), note.fontMetrics().ascent() - 2);
    EXPECT_LE(std::abs(green.width() - green.height()), 1);
    const QPoint centre = green.center();
    // Probes sit one pixel inside the box, as the outermost pixels of a round mark may be blended
    // with the background.
    for (const QPoint at :
         {QPoint(centre.x(), green.top() + 1), QPoint(centre.x(), green.bottom() - 1),
          QPoint(green.left() + 1, centre.y()), QPoint(green.right() - 1, centre.y())}) {
        EXPECT_TRUE(isGreen(image.pixelColor(at))) << at.x() << ", " << at.y();
    }
    // The mark stands before the text, which ends at the trailing edge.
    EXPECT_LT(green.right(), image.width() - note.fontMetrics().horizontalAdvance("Saved"));
}

TEST(OptionsMarksTest, ANoteThatAChangeWasNotSavedHasAnOrangeWarningAndNoGreen) {
    test_support::ensureOffscreenApplication();
    SavedNote note({QStringLiteral("Translated"), QStringLiteral("Saved")});
    note.setNote(QStringLiteral("Couldn't save this change."), SavedNote::Kind::failed);
    note.resize(note.sizeHint());
    EXPECT_EQ(note.mark(), "exclamationmark.triangle.fill");
    const QImage image = note.grab().toImage();
    int green = 0;
    int orange = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (isGreen(colour)) ++green;
            // No pixel counts twice: red above 200 would need green above 240 for isGreen, and
            // here green stays below 190.
            if (colour.red() > 200 && colour.green() > 100 && colour.green() < 190 &&
                colour.blue() < 80)
                ++orange;
        }
    }
    EXPECT_EQ(green, 0) << "a check beside a failure";
    EXPECT_GT(orange, 10);
    // A later note that saved has its check again.
    note.setNote(QStringLiteral("Saved"), SavedNote::Kind::saved);
    EXPECT_EQ(note.mark(), "checkmark.circle.fill");
}

TEST(OptionsMarksTest, WithoutABrandImageTheHeaderShowsTheTranslateSymbol) {
    test_support::ensureOffscreenApplication();
    std::unique_ptr<QLabel> symbol(brandMark(std::nullopt, nullptr));
    EXPECT_EQ(symbol->property("symbol").toString(), "translate");
    EXPECT_TRUE(symbol->text().isEmpty());
    EXPECT_FALSE(symbol->pixmap().isNull());
    EXPECT_EQ(symbol->size(), QSize(28, 28));
    EXPECT_TRUE(symbol->accessibleName().isEmpty());

    QImage brand(64, 64, QImage::Format_ARGB32);
    brand.fill(Qt::red);
    std::unique_ptr<QLabel> image(brandMark(brand, nullptr));
    // An unset property reads back as an invalid QVariant, which tells the image branch from the
    // symbol branch.
    EXPECT_FALSE(image->property("symbol").isValid());
    EXPECT_FALSE(image->pixmap().isNull());
    EXPECT_EQ(image->size(), QSize(28, 28));
}

}  // namespace
}  // namespace tolvane
