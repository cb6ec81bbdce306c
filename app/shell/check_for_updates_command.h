#pragma once

#include <QAction>

namespace tolvane {

class Updater;

// The "Check for Updates…" menu item: enabled while the updater can start a check; choosing it
// records "update_check" with source "menu" and starts a check the user asked for.
namespace CheckForUpdatesCommand {

inline constexpr const char* title = "Check for Updates…";
inline constexpr const char* objectName = "checkForUpdatesCommand";

QAction* makeAction(Updater& updater, QObject* parent);

}  // namespace CheckForUpdatesCommand
}  // namespace tolvane
