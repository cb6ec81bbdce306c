#pragma once

#include <QLabel>
#include <QString>

namespace tolvane::mail_client {

// One line of a header (sender, recipients, date) that fits the width it is given: a value too
// long for it ends in an ellipsis, and the whole value is in its tooltip. It asks its layout for
// no more than `minimumShownWidth` (or its whole text, when shorter), so a long value never
// widens the pane that holds it. A value longer than any line shows is bounded first
// (shownHeaderLine, headerToolTip), so that measuring and shortening it take no longer than for
// an ordinary one.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    // The value on one line, bounded as the line lays it out.
    const QString& fullText() const { return fullText_; }
    // The width below which the line is not shortened; 0 (the default): any width.
    void setMinimumShownWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int fullTextWidth() const;
    void elide();

    QString fullText_;
    // The tooltip, shown while the line is shortened: the value as written, bounded.
    QString wholeToolTip_;
    // Whether fullText_ leaves part of the value out: then the tooltip shows always.
    bool cut_ = false;
    int minimumShownWidth_ = 0;
};

}  // namespace tolvane::mail_client
