#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>

#include "platform/foundation/result.h"

namespace tolvane {
class UserDefaults;
}

namespace tolvane::mail_client {

// Which extensions the user switched on, kept in the mail client's own settings file. Everything
// is off until ticked; a file that cannot be read counts as nothing ticked.
class ExtensionSettings {
  public:
    explicit ExtensionSettings(const QString& file);

    bool isEnabled(const QString& identifier) const;
    // Why the file cannot be read (success when it reads or is absent): every extension then
    // reads as off, and nothing is written to it.
    Status readStatus() const;
    const std::filesystem::path& path() const;
    QStringList enabledIdentifiers() const;
    // False when the setting could not be written. A setting already as asked is not written
    // again (a file that can be read but not written keeps an extension that is on, on).
    bool setEnabled(const QString& identifier, bool enabled);
    // As setEnabled(), with why nothing was written (the system's errno, as the store gives it).
    Status trySetEnabled(const QString& identifier, bool enabled);

  private:
    std::shared_ptr<UserDefaults> defaults_;
};

}  // namespace tolvane::mail_client
