/*
 * Makes a menu action whose enabled state is read once from the updater and then follows its
 * signal, and which passes a choice on to the updater.
 */
#include "app/shell/check_for_updates_command.h"

#include "app/shell/localized.h"
#include "app/shell/updater.h"

namespace tolvane::CheckForUpdatesCommand {

QAction* makeAction(Updater& updater, QObject* parent) {
    auto* action = new QAction(Localized::text(title), parent);
    action->setObjectName(objectName);
    action->setEnabled(updater.canCheckForUpdates());
    QObject::connect(&updater, &Updater::canCheckForUpdatesChanged, action, &QAction::setEnabled);
    // With the updater as context object, the connection ends when the updater is destroyed, and
    // the captured reference is not used after that.
    QObject::connect(action, &QAction::triggered, &updater,
                     [&updater] { updater.checkForUpdatesFromMenu(); });
    return action;
}

}  // namespace tolvane::CheckForUpdatesCommand
