#pragma once

#include <QAction>

#include "shared/text_catalogue.h"

namespace tolvane {

class Updater;

// The "Check for Updates…" menu item: enabled while the updater can start a check; choosing it
// records "update_check" with source "menu" and starts a check the user asked for.
namespace CheckForUpdatesCommand {

//: Application menu: the command that checks for a newer version of Tolvane.
inline constexpr const char* title = QT_TRANSLATE_NOOP("Localized", "Check for Updates…");
inline constexpr const char* objectName = "checkForUpdatesCommand";

QAction* makeAction(Updater& updater, QObject* parent);

}  // namespace CheckForUpdatesCommand
}  // namespace tolvane
