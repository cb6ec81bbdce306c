#pragma once

#include <QFrame>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/liveness.h"

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace tolvane {

// The welcome screen's card: one short message that shows in a foreign language for 2.5 s, then
// in the user's own for 4.0 s, and so on while the card exists. Setting another pair of languages
// starts again on the foreign side, at once. The flips run on `clock`'s timers and the main queue;
// a timer of an earlier pair, or of a card that is gone, changes nothing. Each flip takes 0.6 s
// ease-in-out: the shown side fades out and the other fades in, its texts changing halfway (at
// once when the desktop wants no motion). The card is a rectangle with rounded corners on the
// background of text, outlined in the text colour at 10 %.
class SampleEmailCard : public QFrame {
    Q_OBJECT

  public:
    SampleEmailCard(std::string source, std::string target, std::shared_ptr<Clock> clock,
                    QWidget* parent = nullptr);
    ~SampleEmailCard() override;

    void setLanguages(const std::string& source, const std::string& target);
    const std::string& source() const { return source_; }
    const std::string& target() const { return target_; }
    bool translated() const { return translated_; }
    static constexpr int flipMilliseconds = 600;
    static constexpr double cornerRadius = 12;
    // The flip between the sides in progress, and the opacity of the card's content, for tests
    // that drive its time.
    QVariantAnimation* flip() const { return flip_; }
    QGraphicsOpacityEffect* faceOpacity() const { return faceOpacity_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void restart();
    void scheduleFlip();
    void render();
    void drawFlip(double progress);

    std::string source_;
    std::string target_;
    std::shared_ptr<Clock> clock_;
    bool translated_ = false;
    uint64_t generation_ = 0;  // raised by every restart; a flip of an older one does nothing
    std::optional<Clock::TimerId> timer_;
    Liveness liveness_;

    bool shownTranslated_ = false;  // the side the labels show, which trails a flip until halfway
    QVariantAnimation* flip_ = nullptr;
    QGraphicsOpacityEffect* faceOpacity_ = nullptr;
    QLabel* symbol_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* subject_ = nullptr;
    QLabel* body_ = nullptr;
};

}  // namespace tolvane
