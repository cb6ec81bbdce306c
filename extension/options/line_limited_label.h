#pragma once

#include <QLabel>

namespace tolvane {

// A wrapping plain-text label that shows at most `maxLines` lines: a longer text ends its last
// line with an ellipsis, and the whole text stays its accessible name and, while cut, its tooltip.
// The cut follows the label's width, so it is made again whenever the label is resized.
class LineLimitedLabel : public QLabel {
  public:
    LineLimitedLabel(int maxLines, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    // True while the shown text is cut.
    bool isCut() const { return text() != fullText_; }

    int heightForWidth(int width) const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString shownText(int width) const;
    void showFor(int width);

    int maxLines_;
    QString fullText_;
};

}  // namespace tolvane
