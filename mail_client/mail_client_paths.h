#pragma once

#include <QString>

namespace tolvane::mail_client {

// Where the mail client finds and keeps things. Every location can be moved by the environment,
// so tests and a second installation never touch the user's own. Where the running instance is
// found (its identifier, socket and lock) is platform/mailclient's MailClientLocation, which the
// application's client shares.
namespace MailClientPaths {

// $XDG_DATA_HOME/tolvane-mail/Mailbox (the demonstration Maildir).
QString defaultMailbox();

// $XDG_CONFIG_HOME/tolvane-mail/settings.json.
QString settingsFile();

// The folders of installed application bundles, searched for plug-ins: the override
// (TOLVANE_MAIL_APPLICATIONS_DIR or the --applications option, given as `override`) alone when
// set; otherwise the folder that holds the program's own bundle (<prefix>/lib/tolvane/ for
// <prefix>/lib/tolvane/Mail.app/tolvane-mail, the same in the build tree).
QStringList applicationsDirectories(const QString& override, const QString& programDirectory);

}  // namespace MailClientPaths
}  // namespace tolvane::mail_client
