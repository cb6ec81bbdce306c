/*
 * Runs an application's life on top of QApplication, from launch through activation, links and
 * reopening to quitting, and reports it to a delegate and through signals. Links, reopen requests
 * and the check after a window closes go through the main queue, so they are handled apart from
 * the code that asked for them. An event filter on the QApplication follows top-level widgets to
 * notice closes and hide menu bars. Once terminating_ is set, queued handlers open no windows and
 * ask the delegate nothing.
 */
#include "platform/appkit/application.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>

#include "platform/appkit/window_group.h"
#include "platform/appkit/window_kinds.h"
#include "platform/foundation/main_queue.h"

namespace tolvane {

namespace {

Application* currentApplication = nullptr;

// Runs `work` on the main queue unless the application went away meanwhile.
void later(Application* application, std::function<void(Application&)> work) {
    QPointer<Application> guard(application);
    MainQueue::queue()->async([guard, work = std::move(work)] {
        if (guard) work(*guard);
    });
}

}  // namespace

Application::Application() {
    currentApplication = this;
    // The QApplication must exist before this object, as the filter and the state changes are
    // attached only here.
    if (qApp) {
        qApp->installEventFilter(this);
        // Qt would otherwise quit by itself after the last window; here the delegate decides, in
        // checkLastWindowClosed().
        qApp->setQuitOnLastWindowClosed(false);
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setActive(state == Qt::ApplicationActive); });
    }
}

Application::~Application() {
    if (qApp) qApp->removeEventFilter(this);
    // A newer instance may have taken the place already, and it must stay current.
    if (currentApplication == this) currentApplication = nullptr;
}

Application* Application::current() {
    return currentApplication;
}

// Works once: a later call returns at the top and its urls are dropped. The policy and
// terminating_ are read after both delegate calls, because the delegate may change them there.
void Application::finishLaunching(const std::vector<std::string>& urls) {
    if (launched_) return;
    if (delegate_) delegate_->applicationWillFinishLaunching(*this);
    if (delegate_) delegate_->applicationDidFinishLaunching(*this);
    launched_ = true;
    if (windowGroup_ && policy_ == ActivationPolicy::regular && !terminating_) {
        windowGroup_->openWindow();
        activate(true);
    }
    if (!urls.empty()) openURLs(urls);
}

int Application::run(const std::vector<std::string>& urls) {
    finishLaunching(urls);
    // An exit requested during launch has no effect on a loop that is not running yet, so exec()
    // would start and stay.
    if (terminating_) return 0;
    return QApplication::exec();
}

void Application::setActivationPolicy(ActivationPolicy policy) {
    if (policy == policy_) return;
    policy_ = policy;
    applyMenuBarVisibility();
    emit activationPolicyDidChange();
}

void Application::applyMenuBarVisibility() {
    // An accessory application has no menu bar of its own.
    const bool show = policy_ == ActivationPolicy::regular;
    // Hidden windows too: one hidden while the application was an accessory (the setup panel's
    // main window) would otherwise come back without its menu bar.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<QMainWindow*>(window)) {
            // menuWidget() is asked rather than menuBar(), which would create an empty bar where
            // there is none.
            if (main->menuWidget()) main->menuWidget()->setVisible(show);
        }
    }
}

void Application::activate(bool ignoringOtherApps) {
    (void)ignoringOtherApps;  // the desktop decides about focus stealing; we always ask
    QWidget* front = nullptr;
    for (QWidget* window : windows()) {
        if (WindowKinds::canBecomeMain(window)) {
            front = window;
            break;
        }
    }
    if (!front && !windows().empty()) front = windows().front();
    if (front) {
        if (front->isMinimized()) front->showNormal();
        front->raise();
        front->activateWindow();
    }
    // Does not wait for Qt's state change; when that arrives later, setActive() sees no difference
    // and notifies nobody twice.
    setActive(true);
}

std::vector<QWidget*> Application::windows() const {
    return WindowKinds::applicationWindows();
}

bool Application::hasVisibleMainCapableWindow() const {
    for (QWidget* window : windows()) {
        if (WindowKinds::canBecomeMain(window)) return true;
    }
    return false;
}

void Application::terminate() {
    if (terminating_) return;
    // Set before the delegate is told, so a terminate() call from inside the delegate returns at
    // once.
    terminating_ = true;
    if (delegate_) delegate_->applicationWillTerminate(*this);
    QCoreApplication::exit(0);
}

void Application::openURLs(const std::vector<std::string>& urls) {
    later(this, [urls](Application& application) { application.handleOpenURLs(urls); });
}

void Application::reopen() {
    later(this, [](Application& application) { application.handleReopen(); });
}

void Application::handleOpenURLs(const std::vector<std::string>& urls) {
    if (urls.empty() || terminating_) return;
    if (delegate_) delegate_->applicationOpenURLs(*this, urls);
    // A group that handles external events opens a window for them when it has none; this runs
    // after whatever the delegate queued in answer to the links.
    later(this, [](Application& application) {
        // Everything is read when this runs, not when it was queued: by then the delegate may have
        // opened a window, changed the policy or quit.
        WindowGroup* group = application.windowGroup_;
        if (!group || !group->handlesExternalEvents() || application.terminating_) return;
        if (!group->windows().empty()) return;
        if (application.policy_ != ActivationPolicy::regular) return;
        group->openWindow();
        application.activate(true);
    });
}

void Application::handleReopen() {
    if (terminating_) return;
    // Counts windows that cannot become main as well. With only such a window open, the delegate
    // hears true, yet the group still opens a window below.
    const bool hasVisibleWindows = !windows().empty();
    const bool handle =
        delegate_ ? delegate_->applicationShouldHandleReopen(*this, hasVisibleWindows) : true;
    if (!handle) return;
    if (!hasVisibleMainCapableWindow() && windowGroup_) windowGroup_->openWindow();
    activate(true);
}

void Application::setActive(bool active) {
    if (active == active_) return;
    // Stored before anyone is told, so an activate() call from the delegate does not notify again.
    active_ = active;
    if (active) {
        if (delegate_) delegate_->applicationDidBecomeActive(*this);
        emit didBecomeActive();
    } else {
        if (delegate_) delegate_->applicationDidResignActive(*this);
        emit didResignActive();
    }
}

// Sees the events of all objects in the application's main thread, hence the early exits; it
// returns false on each path, so no event is withheld.
bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) return false;
    switch (event->type()) {
        case QEvent::Show:
            WindowKinds::noteShown(widget);
            // applyMenuBarVisibility() reaches only windows that exist when the policy changes;
            // one created later is caught here as it shows.
            if (policy_ != ActivationPolicy::regular) {
                if (auto* main = qobject_cast<QMainWindow*>(widget)) {
                    if (main->menuWidget()) main->menuWidget()->setVisible(false);
                }
            }
            break;
        case QEvent::Close:
            // Whether the close goes ahead is known only when the window hides right after.
            closing_.insert(widget);
            break;
        case QEvent::Hide:
            // A window hidden without a noted close has no entry, so erase gives 0 and nothing is
            // reported.
            if (closing_.erase(widget) > 0) {
                emit windowWillClose(widget);
                scheduleLastWindowCheck();
            }
            break;
        case QEvent::Destroy:
            closing_.erase(widget);
            break;
        default:
            break;
    }
    return false;
}

void Application::scheduleLastWindowCheck() {
    // Several windows closing in a row share one check: the first queues it, the others find the
    // flag set until the check clears it.
    if (lastWindowCheckPending_) return;
    lastWindowCheckPending_ = true;
    later(this, [](Application& application) { application.checkLastWindowClosed(); });
}

void Application::checkLastWindowClosed() {
    lastWindowCheckPending_ = false;
    closing_.clear();
    // A window opened since the close keeps the application running without asking the delegate.
    if (terminating_ || !windows().empty()) return;
    if (delegate_ && delegate_->applicationShouldTerminateAfterLastWindowClosed(*this)) terminate();
}

}  // namespace tolvane
