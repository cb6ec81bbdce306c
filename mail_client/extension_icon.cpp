#include "mail_client/extension_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tolvane::mail_client {

QIcon extensionIconImage() {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A square piece with a knob on the top and on the right.
    QPainterPath piece;
    piece.addRoundedRect(QRectF(6, 14, 28, 28), 4, 4);
    piece.addEllipse(QRectF(14, 5, 12, 12));
    piece.addEllipse(QRectF(29, 22, 12, 12));
    piece.setFillRule(Qt::WindingFill);
    painter.fillPath(piece.simplified(), QColor(0x73, 0x73, 0x73));
    painter.end();
    return QIcon(pixmap);
}

}  // namespace tolvane::mail_client
