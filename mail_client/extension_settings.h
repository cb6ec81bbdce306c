#pragma once

#include <QString>
#include <QStringList>
#include <memory>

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
    QStringList enabledIdentifiers() const;
    // False when the setting could not be written.
    bool setEnabled(const QString& identifier, bool enabled);

  private:
    std::shared_ptr<UserDefaults> defaults_;
};

}  // namespace tolvane::mail_client
