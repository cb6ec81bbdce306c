/*
 * Renders SVG drawings from the compiled-in resources into pixmaps, recoloured for symbols and
 * left as drawn for the application icon. A symbol's name is checked by exists() before pixmap()
 * loads and tints it, and icon() and show() both build on that result. Nothing is cached here, so
 * each call parses and paints again.
 */
#include "platform/appkit/symbol_image.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

namespace tolvane::SymbolImage {

namespace {

QString resourcePath(const std::string& name) {
    return QStringLiteral(":/tolvane/symbols/") + QString::fromStdString(name) +
           QStringLiteral(".svg");
}

}  // namespace

bool exists(const std::string& name) {
    // Refusing a slash keeps the name a plain file name, so it cannot lead into another resource
    // folder.
    if (name.empty() || name.find('/') != std::string::npos) return false;
    return QFile::exists(resourcePath(name));
}

QPixmap pixmap(const std::string& name, int size, const QColor& color, qreal devicePixelRatio) {
    if (!exists(name) || size <= 0) return {};
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid()) return {};
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap result(pixels, pixels);
    result.fill(Qt::transparent);
    {
        // The ratio is still 1 here, so painting is in real pixels: size 16 at ratio 1.5 fills
        // 24x24. The block ends the painter before the ratio changes.
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // The drawings are one colour on transparency (cut-outs are holes), so the colour
        // replaces whatever they were drawn in.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // Each pixel keeps its own coverage, so smoothed edges stay smooth.
        painter.fillRect(result.rect(), color);
    }
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QIcon icon(const std::string& name, const QColor& color) {
    QIcon result;
    for (int size : {16, 24, 32}) {
        // At ratio 2.0 these hold 32, 48 and 64 real pixels.
        QPixmap image = pixmap(name, size, color, 2.0);
        if (!image.isNull()) result.addPixmap(image);
    }
    return result;
}

void show(QLabel* label, const QString& name, const QColor& color, int size) {
    label->setPixmap(
        pixmap(name.toStdString(), size, color, qApp ? qApp->devicePixelRatio() : 1.0));
    label->setFixedSize(size, size);
    // Set even when the name is unknown and the label shows no picture.
    label->setProperty("symbol", name);
}

QPixmap applicationIcon(int size) {
    if (qApp && !qApp->windowIcon().isNull()) return qApp->windowIcon().pixmap(size, size);
    QSvgRenderer renderer(QStringLiteral(":/tolvane/application/tolvane.svg"));
    const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap result(QSize(size, size) * scale);
    // Set before painting, unlike in pixmap(), so the drawing below uses `size` units, not real
    // pixels.
    result.setDevicePixelRatio(scale);
    result.fill(Qt::transparent);
    if (!renderer.isValid()) return result;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return result;
}

QColor green() {
    return QColor(0x28, 0xa7, 0x45);
}

QColor accent() {
    // Read at each call; pixmaps tinted earlier keep their old colour after a palette change.
    return QGuiApplication::palette().color(QPalette::Highlight);
}

QColor secondary() {
    return QGuiApplication::palette().color(QPalette::PlaceholderText);
}

}  // namespace tolvane::SymbolImage
