#include "mail_client/elided_label.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QTextLayout>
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

void ElidedLabel::setMaximumLineCount(int lines) {
    maximumLineCount_ = qMax(1, lines);
    updateGeometry();
    elide();
}

int ElidedLabel::widthAroundText() const {
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right() + 2 * margin() + (indent() > 0 ? indent() : 0);
}

int ElidedLabel::fullTextWidth() const {
    // Rounded up: a width rounded down would shorten the whole text by its last letters.
    const int text =
        static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(fullText_)));
    return text + widthAroundText();
}

int ElidedLabel::linesHeight(int lines) const {
    const QMargins margins = contentsMargins();
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom() + 2 * margin();
}

QSize ElidedLabel::sizeHint() const {
    if (maximumLineCount_ == 1) return {fullTextWidth(), QLabel::minimumSizeHint().height()};
    return {fullTextWidth(), linesHeight(1)};
}

QSize ElidedLabel::minimumSizeHint() const {
    const int width = qMin(fullTextWidth(), minimumShownWidth_);
    if (maximumLineCount_ == 1) return {width, QLabel::minimumSizeHint().height()};
    // As high as its most lines whatever it shows, so that what holds it keeps their room
    // however long the value it is given later.
    return {width, linesHeight(maximumLineCount_)};
}

bool ElidedLabel::hasHeightForWidth() const {
    return maximumLineCount_ > 1;
}

int ElidedLabel::heightForWidth(int width) const {
    if (maximumLineCount_ == 1) return QLabel::heightForWidth(width);
    return linesHeight(static_cast<int>(shownIn(width - widthAroundText()).lines.size()));
}

ElidedLabel::Shown ElidedLabel::shownIn(int room) const {
    room = qMax(0, room);
    const QFontMetrics metrics = fontMetrics();
    if (maximumLineCount_ == 1) {
        QString line = metrics.elidedText(fullText_, Qt::ElideRight, room);
        const bool whole = line == fullText_;
        return {{std::move(line)}, whole};
    }
    Shown shown;
    QTextLayout layout(fullText_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        if (shown.lines.size() < maximumLineCount_ - 1) {
            shown.lines << fullText_.mid(line.textStart(), line.textLength()).trimmed();
            continue;
        }
        // The last line takes the rest of the value, shortened to the line.
        const QString rest = fullText_.mid(line.textStart()).trimmed();
        shown.lines << metrics.elidedText(rest, Qt::ElideRight, room);
        shown.whole = shown.lines.constLast() == rest;
        break;
    }
    layout.endLayout();
    if (shown.lines.isEmpty()) shown.lines << QString();
    return shown;
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    const Shown shown = shownIn(width() - widthAroundText());
    const QString text = shown.lines.join(QLatin1Char('\n'));
    if (text != QLabel::text()) setText(text);
    setToolTip(shown.whole && !cut_ ? QString() : wholeToolTip_);
}

}  // namespace tolvane::mail_client
