#pragma once

#include <QString>

namespace tolvane::mail_client {

// Where the mail client finds and keeps things. Every location can be moved by the environment,
// so tests and a second installation never touch the user's own.
namespace MailClientPaths {

// The program's fixed identifier, the one the application looks the mail client up by.
inline constexpr const char* kIdentifier = "app.tolvane.mail";

// $XDG_DATA_HOME/tolvane-mail/Mailbox (the demonstration Maildir).
QString defaultMailbox();

// $XDG_CONFIG_HOME/tolvane-mail/settings.json.
QString settingsFile();

// The folders of installed application bundles, searched for plug-ins: the override
// (TOLVANE_MAIL_APPLICATIONS_DIR or the --applications option, given as `override`) alone when
// set; otherwise the folder that holds the program's own bundle (<prefix>/lib/tolvane/ for
// <prefix>/lib/tolvane/Mail.app/tolvane-mail, the same in the build tree).
QStringList applicationsDirectories(const QString& override, const QString& programDirectory);

// $XDG_RUNTIME_DIR/tolvane-mail/ (created 0700 by the instance); empty when the variable is unset
// or not an absolute path.
QString runtimeDirectory();
QString instanceSocket();
QString instanceLock();

}  // namespace MailClientPaths
}  // namespace tolvane::mail_client
