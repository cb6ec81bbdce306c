#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QLabel;

namespace tolvane {

// The application's symbols: small monochrome pictures drawn for this project, each named as the
// screens name it ("checkmark.circle.fill", "1.circle", …), compiled in under ":/tolvane/symbols/".
// They are drawn in black and tinted when rendered, so one file serves every colour.
namespace SymbolImage {

// Whether a symbol of that name exists.
bool exists(const QString& name);
// The symbol as a square pixmap of `size` device-independent pixels in `color`; an empty pixmap
// for an unknown name.
QPixmap pixmap(const QString& name, const QColor& color, int size);
QIcon icon(const QString& name, const QColor& color, int size = 16);
// Shows the symbol in `label` and names it in the label's "symbol" property, so tests can read
// which symbol a screen shows.
void show(QLabel* label, const QString& name, const QColor& color, int size);

// The application's icon (a window's icon when one is set, else the one drawn for this project)
// as a square pixmap of `size`.
QPixmap applicationIcon(int size);

// The few colours the screens use.
QColor green();
QColor accent();
QColor secondary();

}  // namespace SymbolImage
}  // namespace tolvane
