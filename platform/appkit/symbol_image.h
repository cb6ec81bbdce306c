#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <string>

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

}  // namespace SymbolImage
}  // namespace tolvane
