/*
 * A zero-size widget that, when shown, passes its enclosing window to a callback, skipping the
 * window it reported last.
 */
#include "app/shell/window_accessor.h"

namespace tolvane {

WindowAccessor::WindowAccessor(OnResolve onResolve, QWidget* parent)
    : QWidget(parent), onResolve_(std::move(onResolve)) {
    setObjectName("windowAccessor");
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WindowAccessor::resolve() {
    QWidget* current = window();
    // Without a parent, window() returns this widget itself, which is no host to report.
    if (current == this || !current->isWindow() || current == reported_.data()) return;
    reported_ = current;
    if (onResolve_) onResolve_(current);
}

void WindowAccessor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    resolve();
}

}  // namespace tolvane
