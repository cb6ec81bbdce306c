#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPushButton>

#include "platform/foundation/clock.h"
#include "platform/foundation/liveness.h"

namespace tolvane {

// The footer's "Copy Diagnostics" link: a plain click copies the message's details and reads
// "Copied" for 2 s; an Alt-click (the other platform's Option-click) shows the Details pane
// instead. Keeps the width of its longer label so the footer never moves.
class CopyDiagnosticsButton : public QPushButton {
  public:
    static constexpr double copiedSeconds = 2.0;

    // `copy` answers whether the clipboard took the text: "Copied" is shown only then.
    CopyDiagnosticsButton(std::function<bool()> copy, std::function<void()> showDetails,
                          std::shared_ptr<Clock> clock, QWidget* parent = nullptr);
    ~CopyDiagnosticsButton() override;

    bool copied() const { return copied_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void activated();
    void setCopied(bool copied);

    std::function<bool()> copy_;
    std::function<void()> showDetails_;
    std::shared_ptr<Clock> clock_;
    bool copied_ = false;
    // The modifiers of the mouse click being handled; a key press reads the keyboard's.
    std::optional<Qt::KeyboardModifiers> clickModifiers_;
    // Lets a pending reset find out that the button is gone.
    Liveness liveness_;
};

}  // namespace tolvane
