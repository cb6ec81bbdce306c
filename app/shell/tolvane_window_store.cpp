/*
 * Tracks the main window through a QPointer and the application's windowWillClose signal.
 * Registration fills an empty slot, ignores the window already in it and queues the closing of a
 * different one; a close empties the slot for the next registration. showMainWindow and
 * closeOtherWindows act on whatever the slot holds.
 */
#include "app/shell/tolvane_window_store.h"

#include <QWidget>

#include "app/shell/shell_log.h"
#include "platform/appkit/application.h"
#include "platform/foundation/main_queue.h"

namespace tolvane {

void makeKeyAndOrderFront(QWidget* window) {
    if (!window) return;
    if (window->isMinimized()) {
        // show() alone would leave a minimised window minimised.
        window->showNormal();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
}

QWidget* mainWindowAmong(const std::vector<QWidget*>& windows) {
    for (QWidget* window : windows) {
        if (!window || !window->isWindow()) continue;
        const Qt::WindowType type = window->windowType();
        // Qt's window types share bits (Qt::Tool is Popup | Dialog), so whole values are compared;
        // from null, a tool window and a plain dialog, the dialog is returned.
        if (type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip ||
            type == Qt::SplashScreen || type == Qt::Drawer || type == Qt::Sheet) {
            continue;
        }
        return window;
    }
    return nullptr;
}

TolvaneWindowStore::TolvaneWindowStore(Application& application, QObject* parent)
    : QObject(parent), application_(application) {}

TolvaneWindowStore::~TolvaneWindowStore() {
    disconnect(closeObserver_);
}

void TolvaneWindowStore::registerMainWindow(QWidget* window) {
    if (!window) return;
    if (mainWindow_) {
        if (mainWindow_ == window) return;
        QPointer<QWidget> extra(window);
        QPointer<TolvaneWindowStore> self(this);
        // Closing waits for the main queue, since registration can run inside the window's own
        // show event; by then the window or this store may be gone, hence the guarded pointers.
        MainQueue::queue()->async([self, extra] {
            if (self && extra) self->closeExtraWindow(extra);
        });
        return;
    }
    deepLinkLog().info("Registered main window");
    mainWindow_ = window;
    // A main window destroyed without windowWillClose clears the QPointer but leaves its observer
    // connected.
    if (closeObserver_) disconnect(closeObserver_);
    QPointer<QWidget> observed(window);
    closeObserver_ = connect(&application_, &Application::windowWillClose, this,
                             [this, observed](QWidget* closing) {
                                 if (closing == observed.data()) mainWindow_ = nullptr;
                             });
}

void TolvaneWindowStore::closeExtraWindow(QWidget* window) {
    deepLinkLog().info("Closing extra window (count=%ld)",
                       {static_cast<long>(application_.windows().size())});
    window->close();
}

void TolvaneWindowStore::showMainWindow() {
    application_.activate(true);
    QWidget* window = mainWindow_.data();
    if (!window) {
        const auto windows = application_.windows();
        if (windows.empty()) return;
        window = windows.front();
    }
    makeKeyAndOrderFront(window);
}

void TolvaneWindowStore::closeOtherWindows() {
    // Without this check no window would equal the null main window, and all would be closed.
    if (!mainWindow_) return;
    for (QWidget* window : application_.windows()) {
        if (window != mainWindow_.data()) window->close();
    }
}

}  // namespace tolvane
