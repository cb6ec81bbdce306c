/*
 * Computes the client's default paths as text only: nothing here creates a folder or checks that
 * one exists.
 */
#include "mail_client/mail_client_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "platform/foundation/app_group_container.h"

namespace tolvane::mail_client::MailClientPaths {

QString defaultMailbox() {
    return QString::fromStdString((UserPaths::dataHome() / "tolvane-mail" / "Mailbox").string());
}

QString settingsFile() {
    return QString::fromStdString(
        (UserPaths::configHome() / "tolvane-mail" / "settings.json").string());
}

QStringList applicationsDirectories(const QString& override, const QString& programDirectory) {
    QString chosen = override;
    // The argument wins over the environment; a variable set to nothing counts as unset.
    if (chosen.isEmpty()) chosen = qEnvironmentVariable("TOLVANE_MAIL_APPLICATIONS_DIR");
    // A relative folder is resolved against the process's working directory.
    if (!chosen.isEmpty()) return {QDir(chosen).absolutePath()};
    QStringList result;
    const QDir program(programDirectory);
    if (program.dirName().endsWith(QLatin1String(".app"))) {
        // /usr/lib/tolvane/Mail.app gives /usr/lib/tolvane: cleanPath folds the ".." in the text
        // alone, without following symbolic links.
        result << QDir::cleanPath(program.absoluteFilePath(QStringLiteral("..")));
    } else {
        // A program run from outside a bundle (a bin/ folder): the prefix's bundles.
        result << QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../lib/tolvane")));
    }
    return result;
}

}  // namespace tolvane::mail_client::MailClientPaths
