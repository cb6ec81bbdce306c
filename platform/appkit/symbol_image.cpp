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

QString resourcePath(const QString& name) {
    return QStringLiteral(":/tolvane/symbols/") + name + QStringLiteral(".svg");
}

}  // namespace

bool exists(const QString& name) {
    return QFile::exists(resourcePath(name));
}

QPixmap pixmap(const QString& name, const QColor& color, int size) {
    if (size <= 0 || !exists(name)) return {};
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid()) return {};
    const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap result(QSize(size, size) * scale);
    result.setDevicePixelRatio(scale);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    // Keep the drawn shape, take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), color);
    painter.end();
    return result;
}

QIcon icon(const QString& name, const QColor& color, int size) {
    return QIcon(pixmap(name, color, size));
}

void show(QLabel* label, const QString& name, const QColor& color, int size) {
    label->setPixmap(pixmap(name, color, size));
    label->setFixedSize(size, size);
    label->setProperty("symbol", name);
}

QPixmap applicationIcon(int size) {
    if (qApp && !qApp->windowIcon().isNull()) return qApp->windowIcon().pixmap(size, size);
    QSvgRenderer renderer(QStringLiteral(":/tolvane/application/tolvane.svg"));
    const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap result(QSize(size, size) * scale);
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
    return QGuiApplication::palette().color(QPalette::Highlight);
}

QColor secondary() {
    return QGuiApplication::palette().color(QPalette::PlaceholderText);
}

}  // namespace tolvane::SymbolImage
