/*
 * Lays the full text out at the label's width and gives QLabel a shortened copy when it needs too
 * many lines. setFullText and a width change in resizeEvent both go through showFor, which derives
 * text and tooltip from shownText. heightForWidth measures the same shownText, so the height
 * belongs to the text shown at that width.
 */
#include "extension/options/line_limited_label.h"

#include <QResizeEvent>
#include <QTextLayout>

namespace tolvane {

// A limit of zero or less becomes 1, so shownText has a last line to cut.
LineLimitedLabel::LineLimitedLabel(int maxLines, QWidget* parent)
    : QLabel(parent), maxLines_(std::max(1, maxLines)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void LineLimitedLabel::setFullText(const QString& text) {
    fullText_ = text;
    setAccessibleName(text);
    showFor(width());
    updateGeometry();
}

QString LineLimitedLabel::shownText(int width) const {
    // Before a layout gave the label its width there is nothing to measure against.
    if (!testAttribute(Qt::WA_Resized)) return fullText_;
    const QMargins margins = contentsMargins();
    const int room = width - margins.left() - margins.right() - 2 * margin();
    if (room <= 0 || fullText_.isEmpty()) return fullText_;
    QTextLayout layout(fullText_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    int lastStart = 0;
    bool more = false;
    for (int index = 0;; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(room);
        if (index == maxLines_ - 1) {
            lastStart = line.textStart();
        } else if (index >= maxLines_) {
            more = true;
            break;
        } else {
            lines << fullText_.mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    layout.endLayout();
    if (!more) return fullText_;
    // The earlier lines keep their breaks; the last one takes the rest and ends in an ellipsis.
    lines << fontMetrics().elidedText(fullText_.mid(lastStart).trimmed(), Qt::ElideRight, room);
    return lines.join(QLatin1Char('\n'));
}

void LineLimitedLabel::showFor(int width) {
    const QString shown = shownText(width);
    setText(shown);
    setToolTip(shown == fullText_ ? QString() : fullText_);
}

int LineLimitedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int room = width - margins.left() - margins.right() - 2 * margin();
    const QRect needed =
        fontMetrics().boundingRect(QRect(0, 0, std::max(room, 1), 2000),
                                   int(alignment()) | Qt::TextWordWrap, shownText(width));
    return needed.height() + margins.top() + margins.bottom() + 2 * margin();
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Line breaks depend on the width alone, so a change of height keeps the current cut.
    if (event->size().width() != event->oldSize().width()) showFor(event->size().width());
}

}  // namespace tolvane
