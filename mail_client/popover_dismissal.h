#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QWindow;

namespace tolvane::mail_client {

// Closes a popover window the way a popover goes away, without the pointer grab of a pop-up
// window (which on X11 swallows the first click into another program's window): on a press
// anywhere in Mail outside it, when another of Mail's windows takes the focus after the popover
// had it, and when Mail stops being the active application. Windows opened from inside the popover
// (a picker's list) count as the popover. A press on the control that opened it only closes it,
// so that the control does not open it again at once.
class PopoverDismissal : public QObject {
  public:
    // Watches the application for `popover` (which owns this object) and its `anchor`, if any.
    PopoverDismissal(QWidget* popover, QWidget* anchor);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool belongsToPopover(const QWidget* widget) const;
    bool belongsToPopover(const QWindow* window) const;
    void onFocusWindowChanged(QWindow* window);
    void dismiss();

    QWidget* popover_;
    QPointer<QWidget> anchor_;
    bool hadFocus_ = false;
};

}  // namespace tolvane::mail_client
