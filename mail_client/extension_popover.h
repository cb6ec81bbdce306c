#pragma once

#include <QFrame>
#include <memory>

#include "platform/mailkit/extension_view_controller.h"

namespace tolvane::mail_client {

// A popover beside a control that shows one view of the extension at its preferred size. It owns
// the view and goes away, with the view, when it closes: on Escape, on a press elsewhere in Mail,
// and when the user goes to another window. It is a frameless window of its own rather than a
// pop-up, so it never grabs the pointer: a click into another program reaches that program.
class ExtensionPopover : public QFrame {
    Q_OBJECT
  public:
    // Shows `controller` under `anchor`; returns the popover (deleted on close).
    static ExtensionPopover* show(std::unique_ptr<mailkit::ExtensionViewController> controller,
                                  QWidget* anchor);

    mailkit::ExtensionViewController* controller() const { return controller_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    ExtensionPopover(std::unique_ptr<mailkit::ExtensionViewController> controller, QWidget* parent);

    mailkit::ExtensionViewController* controller_;
};

}  // namespace tolvane::mail_client
