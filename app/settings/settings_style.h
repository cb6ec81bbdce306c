#pragma once

#include <QColor>
#include <QString>

#include "app/settings/home_header_model.h"

class QLabel;
class QWidget;

namespace tolvane {

// The settings window's few shared looks.
namespace SettingsStyle {

QColor color(Tint tint);
// A caption: small and in the secondary colour, wrapping.
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// A card: rounded corners, the secondary colour at 8 % behind it.
void makeCard(QWidget* widget);
QString rgba(const QColor& color);

}  // namespace SettingsStyle
}  // namespace tolvane
