#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "mail_client/extension_catalogue.h"
#include "mail_client/extension_settings.h"
#include "platform/mailkit/extension_manager.h"

namespace tolvane::mail_client {

class ExtensionHost;

// The mail client's side of the extensions: which plug-ins are installed, which the user ticked,
// the loaded ones, and the host's ExtensionManager that they call back. A ticked plug-in is loaded
// on first use and kept for the life of the process; unticking only stops using it. The first
// ticked plug-in in catalogue order decodes the messages.
class ExtensionController : public QObject, public mailkit::ExtensionManager {
    Q_OBJECT
  public:
    // Called with true once the visible messages were decoded again, false when they could not
    // be (the window closed first).
    using ReloadFinished = std::function<void(bool reloaded)>;
    // What the window does for a reload: decode the visible messages again, then call `finished`.
    using ReloadHandler = std::function<void(ReloadFinished finished)>;

    ExtensionController(QStringList applicationsDirectories, const QString& settingsFile,
                        QObject* parent = nullptr);
    ~ExtensionController() override;

    // Looks for installed plug-ins again.
    void refreshCatalogue();
    const std::vector<ExtensionBundle>& installed() const { return installed_; }
    bool isEnabled(const QString& identifier) const;
    // Ticks or unticks a plug-in; ticking loads it. False, with the reason, when the plug-in could
    // not be loaded (it then stays unticked) or the setting not saved.
    bool setEnabled(const QString& identifier, bool enabled, QString* error = nullptr);

    // The loaded extension that decodes messages now, loading the first ticked one if needed;
    // null when none is ticked or loadable.
    std::shared_ptr<ExtensionHost> activeHost();

    // Set by the window (on its thread); cleared when the window goes.
    void setReloadHandler(ReloadHandler handler);

    // mailkit::ExtensionManager: callable from any thread.
    void reloadVisibleMessages(ReloadCompletion completion) override;

  signals:
    // The set of ticked plug-ins changed; what is on screen should be decoded again.
    void enabledExtensionsChanged();

  private:
    std::shared_ptr<ExtensionHost> hostFor(const ExtensionBundle& bundle, QString* error);
    void runReload(ReloadCompletion completion);

    QStringList applicationsDirectories_;
    ExtensionSettings settings_;
    std::vector<ExtensionBundle> installed_;
    std::map<QString, std::shared_ptr<ExtensionHost>> loaded_;  // by module path
    ReloadHandler reloadHandler_;
};

}  // namespace tolvane::mail_client
