#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tolvane::mail_client {

// One plug-in found in an installed application bundle:
// <folder>/<App>.app/PlugIns/<Name>.appex/<Name>.so
struct ExtensionBundle {
    QString identifier;   // "<App>.app/<Name>.appex": how the settings remember the tick
    QString displayName;  // "<Name> (<App>)"
    QString modulePath;   // absolute path of the .so
};

namespace ExtensionCatalogue {

// Every plug-in module in the application bundles directly inside `folders`, in folder order and
// then by name; the first of two with the same identifier wins.
std::vector<ExtensionBundle> discover(const QStringList& folders);

}  // namespace ExtensionCatalogue
}  // namespace tolvane::mail_client
