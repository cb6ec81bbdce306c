#include "mail_client/elided_label.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <cmath>
#include <utility>

#include "mail_client/shown_header.h"

namespace tolvane::mail_client {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setFullText(const QString& text) {
    // The tooltip holds more of the value than the line: the same tooltip, the same line.
    QString tip = headerToolTip(text);
    if (tip == wholeToolTip_) return;
    wholeToolTip_ = std::move(tip);
    // A folded header that was not unfolded still shows on one line.
    fullText_ = shownHeaderLine(text);
    cut_ = isCutForShowing(text);
    updateGeometry();
    elide();
}

void ElidedLabel::setMinimumShownWidth(int width) {
    minimumShownWidth_ = qMax(0, width);
    updateGeometry();
}

int ElidedLabel::fullTextWidth() const {
    const QMargins margins = contentsMargins();
    // Rounded up: a width rounded down would shorten the whole text by its last letters.
    const int text =
        static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(fullText_)));
    return text + margins.left() + margins.right() + 2 * margin() + (indent() > 0 ? indent() : 0);
}

QSize ElidedLabel::sizeHint() const {
    return {fullTextWidth(), QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {qMin(fullTextWidth(), minimumShownWidth_), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    const int available = contentsRect().width() - 2 * margin() - (indent() > 0 ? indent() : 0);
    const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideRight, qMax(0, available));
    if (shown != text()) setText(shown);
    setToolTip(shown == fullText_ && !cut_ ? QString() : wholeToolTip_);
}

}  // namespace tolvane::mail_client
