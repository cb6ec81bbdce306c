#pragma once

#include <QLabel>
#include <QString>

namespace tolvane::mail_client {

// One line of a header (sender, recipients, date) that fits the width it is given: a value too
// long for it ends in an ellipsis, and the whole value is in its tooltip. It asks its layout for
// no more than `minimumShownWidth` (or its whole text, when shorter), so a long value never
// widens the pane that holds it.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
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
    int minimumShownWidth_ = 0;
};

}  // namespace tolvane::mail_client
