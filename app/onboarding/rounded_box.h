#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QPalette;

namespace tolvane {

// The onboarding's rounded shapes (the sample card, the language chips, the banner preview and its
// Options capsule), drawn with the colours of the widget's palette at the time it paints, so a
// light or dark desktop palette reaches them without rebuilding anything.
namespace RoundedBox {

// The palette's colours as the screens name them: the primary text colour, the secondary one, the
// accent, and the background of text.
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor accent(const QPalette& palette);
QColor textBackground(const QPalette& palette);

// `color` made `opacity` times as opaque as it is.
QColor withOpacity(QColor color, double opacity);

// Fills `rect` as a rectangle with corners of `radius` (a capsule when the radius reaches half of
// the shorter side) and strokes a line of `outlineWidth` pixels along its inside edge. An invalid
// colour leaves that part out.
void paint(QPainter& painter, const QRectF& rect, double radius, const QColor& fill,
           const QColor& outline, double outlineWidth = 1.0);

}  // namespace RoundedBox
}  // namespace tolvane
