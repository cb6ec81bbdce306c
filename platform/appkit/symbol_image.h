#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <string>

class QLabel;

namespace tolvane {

// The symbols the application's screens show, drawn for this project (resources/icons/symbols,
// compiled in under ":/tolvane/symbols/"), named as the screens name them ("globe",
// "exclamationmark.triangle.fill"), tinted with one colour.
namespace SymbolImage {

// Whether a symbol of that name exists.
bool exists(const std::string& name);

// The symbol at `size` device-independent pixels in `color`; an empty pixmap for an unknown name.
QPixmap pixmap(const std::string& name, int size, const QColor& color,
               qreal devicePixelRatio = 1.0);
QIcon icon(const std::string& name, const QColor& color);

// Shows the symbol in `label` at `size` and names it in the label's "symbol" property, so tests
// can read which symbol a screen shows.
void show(QLabel* label, const QString& name, const QColor& color, int size);

// The application's icon (the application's window icon when one is set, else the one drawn for
// this project) as a square pixmap of `size`.
QPixmap applicationIcon(int size);

// The few colours the screens use: green for done, the accent, and secondary text.
QColor green();
QColor accent();
QColor secondary();

}  // namespace SymbolImage
}  // namespace tolvane
