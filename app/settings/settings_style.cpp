/*
 * Turns the settings window's tints into concrete colours and puts them on widgets through style
 * sheets. The caption and the card both start from the secondary tint and pass it on in the rgba
 * text form, which keeps the alpha.
 */
#include "app/settings/settings_style.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace tolvane::SettingsStyle {

QColor color(Tint tint) {
    switch (tint) {
        case Tint::secondary:
            return QColor(0x8a, 0x8a, 0x8e);
        case Tint::orange:
            return QColor(0xff, 0x95, 0x00);
        case Tint::green:
            return QColor(0x34, 0xc7, 0x59);
        case Tint::blue:
            return QColor(0x00, 0x7a, 0xff);
        case Tint::accent:
            // Read from the palette at each call; a colour already written into a style sheet does
            // not follow a later palette change.
            return QApplication::palette().color(QPalette::Highlight);
    }
    return {};
}

QString rgba(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(color(Tint::secondary))));
    return label;
}

void makeCard(QWidget* widget) {
    QColor fill = color(Tint::secondary);
    fill.setAlphaF(0.08);
    // A plain QWidget subclass paints no style sheet background without this attribute.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    // The selector keeps the look off child widgets. The object name is read once, here, so it
    // must be set before the call.
    widget->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }")
                              .arg(widget->objectName(), rgba(fill)));
}

}  // namespace tolvane::SettingsStyle
