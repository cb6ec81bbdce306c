#include "extension/options/brand_mark.h"

#include <QLabel>

#include "platform/appkit/symbol_image.h"

namespace tolvane {

namespace {

constexpr int brandSize = 28;
constexpr int symbolSize = 22;  // the symbol at the header's title size, inside the mark's square

}  // namespace

QLabel* brandMark(const std::optional<QImage>& icon, QWidget* parent) {
    auto* mark = new QLabel(parent);
    mark->setObjectName(QStringLiteral("brandMark"));
    mark->setAlignment(Qt::AlignCenter);
    if (icon) {
        mark->setPixmap(QPixmap::fromImage(icon->scaled(
            brandSize * 2, brandSize * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        mark->setScaledContents(true);
    } else {
        SymbolImage::show(mark, QStringLiteral("translate"), SymbolImage::accent(), symbolSize);
    }
    // The symbol keeps its size; the square around it is the mark's.
    mark->setFixedSize(brandSize, brandSize);
    mark->setAccessibleName(QString());
    return mark;
}

}  // namespace tolvane
