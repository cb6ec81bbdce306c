#pragma once

#include <QString>
#include <memory>

#include "platform/mailkit/extension.h"
#include "platform/mailkit/extension_entry.h"
#include "platform/mailkit/extension_manager.h"

namespace tolvane::mail_client {

// One plug-in module opened with dlopen and its principal object, created once. The module stays
// mapped until the process exits, so a module replaced on disk while the client runs is used only
// after a restart (and code that the extension left running never loses its text). The module's
// own work ends with the process's (`ProcessEnd`), and destroying the principal object makes the
// module give back the manager: the manager may go once the host is destroyed.
class ExtensionHost {
  public:
    // Opens the module and creates the principal object with `manager`, which must outlive the
    // host. Null, with the reason in `error`, when the module cannot be opened, lacks the entry
    // points or declines to start.
    static std::unique_ptr<ExtensionHost> load(const QString& modulePath,
                                               mailkit::ExtensionManager* manager, QString* error);

    ~ExtensionHost();
    ExtensionHost(const ExtensionHost&) = delete;
    ExtensionHost& operator=(const ExtensionHost&) = delete;

    const QString& modulePath() const { return modulePath_; }
    // A handler for one call, asked of the principal object each time; null when it offers none.
    std::shared_ptr<mailkit::MessageSecurityHandler> handler() const;
    // The module's work that may still ask for a reload (`tolvane_mailkit_unsettled_work`); 0 for
    // a module without that entry point.
    size_t unsettledWork() const;

  private:
    ExtensionHost(QString modulePath, mailkit::Extension* extension,
                  mailkit::DestroyExtensionFunction destroy,
                  mailkit::UnsettledWorkFunction unsettledWork);

    QString modulePath_;
    mailkit::Extension* extension_;
    mailkit::DestroyExtensionFunction destroy_;
    mailkit::UnsettledWorkFunction unsettledWork_;
};

}  // namespace tolvane::mail_client
