#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QMainWindow;
class QWidget;

namespace tolvane {

// A group of like windows that show the application's root content: each window is a new
// top-level main window titled `title`, holding a fresh content widget, deleted when closed. The
// application opens one at launch (regular policy), on reopen, and for links when the group
// handles external events and none of its windows is open. The group owns its windows: ending it
// deletes every one it built that is still there, a hidden one too (its content may refer to what
// goes with the group's owner).
class WindowGroup {
  public:
    using ContentFactory = std::function<QWidget*()>;
    // Adds the per-window parts that are not content, such as the application menu.
    using WindowDecorator = std::function<void(QMainWindow&)>;

    WindowGroup(QString title, ContentFactory content);
    ~WindowGroup();
    WindowGroup(const WindowGroup&) = delete;
    WindowGroup& operator=(const WindowGroup&) = delete;

    void setDecorator(WindowDecorator decorator) { decorator_ = std::move(decorator); }
    void setHandlesExternalEvents(bool handles) { handlesExternalEvents_ = handles; }
    bool handlesExternalEvents() const { return handlesExternalEvents_; }

    // Builds and shows a new window, at least as large as the content's minimum size, centred on
    // its screen.
    QMainWindow* openWindow();
    // The group's windows that are still open, oldest first.
    std::vector<QMainWindow*> windows() const;

  private:
    QString title_;
    ContentFactory content_;
    WindowDecorator decorator_;
    bool handlesExternalEvents_ = true;
    mutable std::vector<QPointer<QMainWindow>> windows_;
};

}  // namespace tolvane
