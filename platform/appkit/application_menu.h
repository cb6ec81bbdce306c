#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QObject;

namespace tolvane {

class Application;

// The application menu, named after the application, at the front of every main window's menu bar:
// "About <name>", the commands placed after the About group, then "Quit <name>" (Ctrl+Q), which
// terminates the application at once. Ctrl+Q quits from every window of the application while the
// menu exists, also from sheets, panels and a window whose menu bar is hidden, where the menu's own
// shortcut does not reach.
class ApplicationMenu {
  public:
    // Makes one command's action for one window's menu (each window owns its own actions).
    using CommandFactory = std::function<QAction*(QObject* parent)>;

    ApplicationMenu(Application& application, QString applicationName, QString version);
    ~ApplicationMenu();
    ApplicationMenu(const ApplicationMenu&) = delete;
    ApplicationMenu& operator=(const ApplicationMenu&) = delete;

    void addCommandAfterAbout(CommandFactory command);
    // Builds the menu into the window's menu bar.
    QMenu* install(QMainWindow& window) const;

  private:
    Application& application_;
    QString name_;
    QString version_;
    std::vector<CommandFactory> commandsAfterAbout_;
    std::unique_ptr<QObject> quitKey_;  // Ctrl+Q in any window
};

}  // namespace tolvane
