#include "platform/appkit/application_menu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "platform/appkit/application.h"

namespace tolvane {

ApplicationMenu::ApplicationMenu(Application& application, QString applicationName, QString version)
    : application_(application), name_(std::move(applicationName)), version_(std::move(version)) {}

void ApplicationMenu::addCommandAfterAbout(CommandFactory command) {
    commandsAfterAbout_.push_back(std::move(command));
}

QMenu* ApplicationMenu::install(QMainWindow& window) const {
    QMenu* menu = window.menuBar()->addMenu(name_);
    menu->setObjectName("applicationMenu");

    QAction* about = menu->addAction(QObject::tr("About %1").arg(name_));
    about->setObjectName("aboutCommand");
    about->setMenuRole(QAction::AboutRole);
    const QString name = name_;
    const QString version = version_;
    QObject::connect(about, &QAction::triggered, &window, [&window, name, version] {
        QMessageBox::about(&window, QObject::tr("About %1").arg(name),
                           QObject::tr("%1\nVersion %2").arg(name, version));
    });

    for (const auto& command : commandsAfterAbout_) {
        if (QAction* action = command(menu)) menu->addAction(action);
    }

    menu->addSeparator();
    QAction* quit = menu->addAction(QObject::tr("Quit %1").arg(name_));
    quit->setObjectName("quitCommand");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    Application* application = &application_;
    QObject::connect(quit, &QAction::triggered, menu, [application] { application->terminate(); });
    return menu;
}

}  // namespace tolvane
