/*
 * Draws a right-aligned note with a symbol to its left and fades both through one opacity effect.
 * A new note's text and symbol are set before its fade-in starts, while a leaving note keeps its
 * text until the fade's finished handler clears it. The size hint and the painting use the same
 * mark measurements, so the reserved width fits what is drawn.
 */
#include "extension/options/saved_note.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <algorithm>

#include "platform/appkit/motion.h"
#include "platform/appkit/symbol_image.h"

namespace tolvane {

namespace {

const std::string checkMark = "checkmark.circle.fill";
const std::string warningMark = "exclamationmark.triangle.fill";
constexpr int markSpacing = 4;
const QColor markGreen(0x2e, 0xa0, 0x43);
const QColor markOrange(0xff, 0x95, 0x00);

}  // namespace

SavedNote::SavedNote(const QStringList& reserved, QWidget* parent)
    : QLabel(parent), reserved_(reserved) {
    setObjectName(QStringLiteral("savedNote"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    effect_ = new QGraphicsOpacityEffect(this);
    effect_->setOpacity(0);
    setGraphicsEffect(effect_);
    fade_ = new QPropertyAnimation(effect_, "opacity", this);
    fade_->setDuration(fadeMilliseconds);
    fade_->setEasingCurve(Motion::easeInOut());
    // The text goes only once it can no longer be seen; a note that came back meanwhile stays.
    connect(fade_, &QAbstractAnimation::finished, this, [this] {
        if (!shown_) setText(QString());
    });
}

const std::string& SavedNote::mark() const {
    return kind_ == Kind::failed ? warningMark : checkMark;
}

void SavedNote::setNote(const std::optional<QString>& note, Kind kind) {
    const bool show = note.has_value();
    if (show) {
        setText(*note);
        if (kind != kind_) {
            kind_ = kind;
            // The same words with another kind still need a repaint, because the symbol and its
            // colour depend on the kind.
            update();
        }
    }
    if (!drawn_) {
        drawn_ = true;
        shown_ = show;
        effect_->setOpacity(show ? 1.0 : 0.0);
        return;
    }
    // A note that replaces a visible one only swaps its text; the fade is not restarted.
    if (show == shown_) return;
    // Set before the fade runs, as the finished handler reads it to decide whether to clear the
    // text.
    shown_ = show;
    fade_->stop();
    // Starting from the current opacity avoids a jump on reversal: a note that returns at 0.4
    // fades from 0.4 to 1.
    fade_->setStartValue(effect_->opacity());
    fade_->setEndValue(show ? 1.0 : 0.0);
    Motion::play(*fade_, this);
}

int SavedNote::markSize() const {
    // The symbol as tall as the note's capital letters and a little more, like a glyph of its font.
    return std::max(10, fontMetrics().ascent());
}

int SavedNote::markWidth() const {
    return markSize() + markSpacing;
}

int SavedNote::noteWidth(const QString& note) const {
    return markWidth() + fontMetrics().horizontalAdvance(note);
}

QSize SavedNote::sizeHint() const {
    // The current text counts too, so a note wider than the reserved words still gets its room.
    int width = noteWidth(text());
    for (const auto& word : reserved_) width = std::max(width, noteWidth(word));
    return {width, fontMetrics().height()};
}

void SavedNote::paintEvent(QPaintEvent*) {
    if (text().isEmpty()) return;
    QPainter painter(this);
    const QRect area = contentsRect();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    QRect textArea = area;
    // QRect::right() is the last pixel inside, hence the + 1: in an area 200 wide from 0, a 50
    // wide text starts at 199 + 1 - 50 = 150.
    textArea.setLeft(area.right() + 1 - textWidth);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(textArea, Qt::AlignRight | Qt::AlignVCenter, text());
    const int size = markSize();
    const QPixmap mark = SymbolImage::pixmap(
        this->mark(), size, kind_ == Kind::failed ? markOrange : markGreen, devicePixelRatioF());
    const QPoint markAt(textArea.left() - markSpacing - size,
                        area.top() + (area.height() - size) / 2);
    painter.drawPixmap(markAt, mark);
}

}  // namespace tolvane
