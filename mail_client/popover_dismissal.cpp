#include "mail_client/popover_dismissal.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace tolvane::mail_client {

PopoverDismissal::PopoverDismissal(QWidget* popover, QWidget* anchor)
    : QObject(popover), popover_(popover), anchor_(anchor) {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            &PopoverDismissal::onFocusWindowChanged);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) dismiss();
            });
}

bool PopoverDismissal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    // Mouse events reach the application's filters once for the window and once for each widget
    // on their way up; the widget under the pointer is the first widget to see it.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !popover_->isVisible() || belongsToPopover(widget)) return false;
    // Without its control the popover is placed by Mail's window, which is no control to toggle.
    const bool onAnchor =
        anchor_ && !anchor_->isWindow() && (widget == anchor_ || anchor_->isAncestorOf(widget));
    dismiss();
    return onAnchor;
}

bool PopoverDismissal::belongsToPopover(const QWidget* widget) const {
    // A window opened from inside the popover has a parent inside it: climb window by window.
    for (const QWidget* window = widget ? widget->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (window == popover_) return true;
    }
    return false;
}

bool PopoverDismissal::belongsToPopover(const QWindow* window) const {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) return belongsToPopover(widget);
    }
    return false;
}

void PopoverDismissal::onFocusWindowChanged(QWindow* window) {
    // No focus window: Mail itself lost the focus, which the application state reports. A focus
    // that the popover never had (a window manager may refuse it) cannot be taken from it.
    if (!window) return;
    if (belongsToPopover(window)) {
        hadFocus_ = true;
    } else if (hadFocus_) {
        dismiss();
    }
}

void PopoverDismissal::dismiss() {
    if (popover_->isVisible()) popover_->close();
}

}  // namespace tolvane::mail_client
