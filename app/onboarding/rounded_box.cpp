/*
 * Supplies palette colours and one drawing routine for rounded shapes. Nothing is stored, so
 * callers pass the current palette and painter at each paint.
 */
#include "app/onboarding/rounded_box.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>

namespace tolvane::RoundedBox {

QColor primary(const QPalette& palette) {
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

QColor accent(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}

QColor textBackground(const QPalette& palette) {
    return palette.color(QPalette::Base);
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

void paint(QPainter& painter, const QRectF& rect, double radius, const QColor& fill,
           const QColor& outline, double outlineWidth) {
    // The line runs along the inside of the rectangle, so nothing is cut off at its edges.
    const double inset = outline.isValid() ? outlineWidth / 2 : 0.0;
    // A stroke is centred on its path, so the path moves in by half the line: a width of 1 insets
    // each side by 0.5.
    const QRectF shape = rect.adjusted(inset, inset, -inset, -inset);
    if (shape.width() <= 0 || shape.height() <= 0) return;
    // Reducing the radius by the inset keeps the line's outer edge at the requested radius, and
    // the upper limit stops at a capsule.
    const double corner =
        std::clamp(radius - inset, 0.0, std::min(shape.width(), shape.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(shape, corner, corner);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.isValid()) painter.fillPath(path, fill);
    if (outline.isValid()) painter.strokePath(path, QPen(outline, outlineWidth));
    painter.restore();
}

}  // namespace tolvane::RoundedBox
