#pragma once

#include <QObject>
#include <QPointer>
#include <string>
#include <unordered_set>
#include <vector>

class QWidget;

namespace tolvane {

class Application;
class WindowGroup;

// Regular: an ordinary desktop application with windows, menu bar and taskbar entries. Accessory:
// runs without a window of its own (so without a taskbar entry) and shows no menu bar; panels may
// float beside other programs. Prohibited: never shows anything.
enum class ActivationPolicy { regular, accessory, prohibited };

// The application's answers and hooks. Every call arrives on the main thread.
class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching(Application&) {}
    virtual void applicationDidFinishLaunching(Application&) {}
    // Links handed to the application: at start, or by a later start through the running instance.
    virtual void applicationOpenURLs(Application&, const std::vector<std::string>&) {}
    // The user started the running application again. Yes lets the application do its own reopen:
    // the window group opens a window when none can show the content.
    virtual bool applicationShouldHandleReopen(Application&, bool /*hasVisibleWindows*/) {
        return true;
    }
    // Asked when the last window closed; yes quits.
    virtual bool applicationShouldTerminateAfterLastWindowClosed(Application&) { return false; }
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationDidResignActive(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
};

// The application object over the process's QApplication (which must exist first): the launch
// sequence, the activation policy, the window list, activation, termination and the events the
// desktop delivers (links, reopen, last window closed, active and inactive). Deferred work goes
// through the main queue, which the event loop drains (see main_queue_waker.h); tests drain it by
// hand. One instance per process at a time.
class Application : public QObject {
    Q_OBJECT

  public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The instance that lives now, if any (the workspace uses it to reopen this application).
    static Application* current();

    void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
    ApplicationDelegate* delegate() const { return delegate_; }
    // The group whose windows show the application's content (not owned).
    void setWindowGroup(WindowGroup* group) { windowGroup_ = group; }
    WindowGroup* windowGroup() const { return windowGroup_; }

    // Will finish launching, did finish launching, the first window of the group when the policy
    // is still regular, then the links given at start. Does not enter the event loop.
    void finishLaunching(const std::vector<std::string>& urls);
    // finishLaunching, then the event loop until terminate(); returns the exit code.
    int run(const std::vector<std::string>& urls);
    bool isLaunched() const { return launched_; }

    ActivationPolicy activationPolicy() const { return policy_; }
    void setActivationPolicy(ActivationPolicy policy);

    // Brings the application forward: raises and focuses its front window (the first one that can
    // become main, else the first window). With no window it only counts as active.
    void activate(bool ignoringOtherApps);
    bool isActive() const { return active_; }

    std::vector<QWidget*> windows() const;
    bool hasVisibleMainCapableWindow() const;

    // Tells the delegate, then leaves the event loop. Running it again does nothing.
    void terminate();
    bool isTerminating() const { return terminating_; }

    // Events from the desktop, queued on the main queue in the order they arrive.
    void openURLs(const std::vector<std::string>& urls);
    void reopen();
    // The desktop says the application became active or inactive (Qt's application state).
    void setActive(bool active);

  signals:
    void didBecomeActive();
    void didResignActive();
    // A window is closing (it was hidden by a close that nobody refused).
    void windowWillClose(QWidget* window);
    void activationPolicyDidChange();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void handleOpenURLs(const std::vector<std::string>& urls);
    void handleReopen();
    void scheduleLastWindowCheck();
    void checkLastWindowClosed();
    void applyMenuBarVisibility();

    ApplicationDelegate* delegate_ = nullptr;
    WindowGroup* windowGroup_ = nullptr;
    ActivationPolicy policy_ = ActivationPolicy::regular;
    bool launched_ = false;
    bool active_ = false;
    bool terminating_ = false;
    bool lastWindowCheckPending_ = false;
    std::unordered_set<QWidget*> closing_;
};

}  // namespace tolvane
