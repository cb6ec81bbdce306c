#pragma once

#include <QLabel>
#include <QStringList>
#include <optional>
#include <string>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace tolvane {

// The footer's short confirmation ("Saved", "Translated"): a green filled check circle and the note
// in the secondary colour (a note that a change was not saved has an orange warning triangle
// instead: a check would tell the opposite), trailing-aligned in the width of the widest of
// `reserved`, so the footer does not move when a note comes or goes. A note fades in, and fades out
// before its text goes, over 0.3 s ease-in-out (at once when the desktop wants no motion). It is
// one accessible element whose name is the note.
class SavedNote : public QLabel {
  public:
    static constexpr int fadeMilliseconds = 300;

    SavedNote(const QStringList& reserved, QWidget* parent = nullptr);

    enum class Kind { saved, failed };

    // Absent fades the note out.
    void setNote(const std::optional<QString>& note, Kind kind = Kind::saved);
    Kind kind() const { return kind_; }
    // The symbol drawn beside the note ("checkmark.circle.fill" or
    // "exclamationmark.triangle.fill").
    const std::string& mark() const;

    QGraphicsOpacityEffect* opacityEffect() const { return effect_; }
    QPropertyAnimation* fade() const { return fade_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int markSize() const;
    int markWidth() const;
    int noteWidth(const QString& note) const;

    QStringList reserved_;
    QGraphicsOpacityEffect* effect_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
    Kind kind_ = Kind::saved;
    bool shown_ = false;
    bool drawn_ = false;  // the popup's first drawing shows its note without a fade
};

}  // namespace tolvane
