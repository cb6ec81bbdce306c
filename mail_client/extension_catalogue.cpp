/*
 * Lists the plug-in modules found by walking the given folders, the application bundles directly
 * in them, and the extension bundles in each one's plug-ins folder. It reads directories only and
 * opens no module. ExtensionController relies on the resulting order when it picks the first
 * ticked plug-in that loads.
 */
#include "mail_client/extension_catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "platform/mailkit/extension_entry.h"

namespace tolvane::mail_client::ExtensionCatalogue {

std::vector<ExtensionBundle> discover(const QStringList& folders) {
    std::vector<ExtensionBundle> found;
    QSet<QString> seen;
    const QString appSuffix = QLatin1String(mailkit::kApplicationBundleSuffix);
    const QString appexSuffix = QLatin1String(mailkit::kExtensionBundleSuffix);
    for (const QString& folder : folders) {
        const QDir applications(folder);
        for (const QFileInfo& app : applications.entryInfoList(
                 {QLatin1Char('*') + appSuffix}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QDir plugIns(app.absoluteFilePath() + QLatin1Char('/') +
                               QLatin1String(mailkit::kPlugInsFolder));
            for (const QFileInfo& appex :
                 plugIns.entryInfoList({QLatin1Char('*') + appexSuffix},
                                       QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                const QString name = appex.fileName().chopped(appexSuffix.size());
                const QFileInfo module(appex.absoluteFilePath() + QLatin1Char('/') + name +
                                       QLatin1String(mailkit::kModuleSuffix));
                if (name.isEmpty() || !module.isFile()) continue;
                ExtensionBundle bundle;
                bundle.identifier = app.fileName() + QLatin1Char('/') + appex.fileName();
                // The identifier leaves out the folder, so an application present in two folders
                // gives it twice. Because this check follows the module test, a bundle without its
                // module does not hide a complete one in a later folder.
                if (seen.contains(bundle.identifier)) continue;
                seen.insert(bundle.identifier);
                // One arg call fills both places, so a %2 inside the name stays as it is.
                bundle.displayName =
                    QStringLiteral("%1 (%2)").arg(name, app.fileName().chopped(appSuffix.size()));
                bundle.modulePath = module.absoluteFilePath();
                found.push_back(bundle);
            }
        }
    }
    return found;
}

}  // namespace tolvane::mail_client::ExtensionCatalogue
