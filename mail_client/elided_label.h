#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

namespace tolvane::mail_client {

// A header value (sender, recipients, date, subject) that fits the width it is given: on one
// line, or wrapped to at most `maximumLineCount` lines; a value too long for them ends in an
// ellipsis, and the whole value is in its tooltip. It asks its layout for no more than
// `minimumShownWidth` (or its whole text, when shorter), so a long value never widens the pane
// that holds it, and for no more lines than its maximum, so a long value never takes the room of
// what stands below it. A value longer than any line shows is bounded first (shownHeaderLine,
// headerToolTip), so that measuring and shortening it take no longer than for an ordinary one.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    // The value on one line, bounded as the line lays it out.
    const QString& fullText() const { return fullText_; }
    // The width below which the line is not shortened; 0 (the default): any width.
    void setMinimumShownWidth(int width);
    // The most lines the value wraps to, between words or, in a word longer than the line,
    // between letters; 1 (the default): one line, never wrapped.
    void setMaximumLineCount(int lines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // What the value shows of itself in `room`: its lines, wrapped, the last one ending in an
    // ellipsis when more of the value is left.
    struct Shown {
        QStringList lines;
        bool whole = true;
    };

    // The width around the text: the label's margins and indent.
    int widthAroundText() const;
    int fullTextWidth() const;
    // The height of `lines` lines of the label's text.
    int linesHeight(int lines) const;
    Shown shownIn(int room) const;
    void elide();

    QString fullText_;
    // The tooltip, shown while the line is shortened: the value as written, bounded.
    QString wholeToolTip_;
    // Whether fullText_ leaves part of the value out: then the tooltip shows always.
    bool cut_ = false;
    int minimumShownWidth_ = 0;
    int maximumLineCount_ = 1;
};

}  // namespace tolvane::mail_client
