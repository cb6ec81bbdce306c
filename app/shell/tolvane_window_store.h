#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace tolvane {

class Application;

// Keeps the application to one main window: the first window of the group that reports itself
// becomes the main window until it closes; any other that reports itself meanwhile is closed.
class TolvaneWindowStore : public QObject {
    Q_OBJECT

  public:
    explicit TolvaneWindowStore(Application& application, QObject* parent = nullptr);
    ~TolvaneWindowStore() override;

    QWidget* mainWindow() const { return mainWindow_.data(); }

    void registerMainWindow(QWidget* window);
    // Activates the application and brings the main window (else its first window) to the front.
    void showMainWindow();
    // Closes every window except the main one, panels included; nothing without a main window.
    void closeOtherWindows();

  private:
    void closeExtraWindow(QWidget* window);

    Application& application_;
    QPointer<QWidget> mainWindow_;
    QMetaObject::Connection closeObserver_;
};

// Brings a window to the front and gives it the keyboard focus.
void makeKeyAndOrderFront(QWidget* window);

// The first window that is not a panel (a tool window, popup or tooltip) and can become the main
// window; none when there is no such window.
QWidget* mainWindowAmong(const std::vector<QWidget*>& windows);

}  // namespace tolvane
