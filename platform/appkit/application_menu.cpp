/*
 * Builds the application menu for a main window and catches Ctrl+Q in the windows its shortcut
 * does not reach. The constructor puts a key filter on the QApplication, and both that filter and
 * the Quit action end in Application::terminate. install reads the added commands as it builds, so
 * a command added later appears only in menus built after it. The filter and the Quit actions
 * refer to the Application without owning it, so it must outlive them.
 */
#include "platform/appkit/application_menu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "platform/appkit/application.h"

namespace tolvane {

namespace {

// The menu's shortcut works only in a window whose menu bar shows; every other window of the
// application (sheets, the setup panel, a window in the accessory policy) gets the key here.
class QuitKeyFilter : public QObject {
  public:
    explicit QuitKeyFilter(Application& application) : application_(application) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An application-wide filter sees the events of windows and other plain objects too;
        // waiting for a widget leaves the earlier delivery to its QWindow alone.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped and the rest must equal Ctrl exactly, so Ctrl+Shift+Q passes
        // through.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() != Qt::Key_Q || modifiers != Qt::ControlModifier)
            return QObject::eventFilter(watched, event);
        if (!application_.isTerminating()) application_.terminate();
        // The key is consumed even when termination is already under way, so a repeated press
        // reaches no widget.
        return true;
    }

  private:
    Application& application_;
};

}  // namespace

ApplicationMenu::ApplicationMenu(Application& application, QString applicationName, QString version)
    : application_(application), name_(std::move(applicationName)), version_(std::move(version)) {
    if (qApp) {
        quitKey_ = std::make_unique<QuitKeyFilter>(application_);
        qApp->installEventFilter(quitKey_.get());
    }
}

ApplicationMenu::~ApplicationMenu() {
    if (qApp && quitKey_) qApp->removeEventFilter(quitKey_.get());
}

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
    // The texts are copied into the handler, so it does not depend on this object; the window as
    // context ends the connection when it is destroyed.
    QObject::connect(about, &QAction::triggered, &window, [&window, name, version] {
        QMessageBox::about(&window, QObject::tr("About %1").arg(name),
                           QObject::tr("%1\nVersion %2").arg(name, version));
    });

    for (const auto& command : commandsAfterAbout_) {
        // A factory may return null to leave its command out of this window's menu.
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
