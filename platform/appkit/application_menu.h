#pragma once

#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QObject;

namespace tolvane {

class Application;

// The application menu, named after the application, at the front of every main window's menu bar:
// "About <name>", the commands placed after the About group, then "Quit <name>" (Ctrl+Q), which
// terminates the application at once.
class ApplicationMenu {
  public:
    // Makes one command's action for one window's menu (each window owns its own actions).
    using CommandFactory = std::function<QAction*(QObject* parent)>;

    ApplicationMenu(Application& application, QString applicationName, QString version);

    void addCommandAfterAbout(CommandFactory command);
    // Builds the menu into the window's menu bar.
    QMenu* install(QMainWindow& window) const;

  private:
    Application& application_;
    QString name_;
    QString version_;
    std::vector<CommandFactory> commandsAfterAbout_;
};

}  // namespace tolvane
