#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/packages/package_installer.h"

namespace tolvane {

class TranslationService;

// Installs language packs through PackageKit over D-Bus. For each install it makes two
// transactions on `org.freedesktop.PackageKit`: one that resolves the package names to package
// ids among the packages not yet installed, and one that installs those ids together, trusted
// packages only, marked interactive so that the desktop's authorization dialog is shown. The
// install counts as under way when the transaction leaves the wait for authorization (or reports
// progress, or finishes well); an error code or an unsuccessful finish before that is the error.
// The install transaction's finish, after that, is its end.
//
// The connection is the system bus in production; tests pass a private bus. Only the language packs
// of the given translation service (`isLanguagePack`, which must be given) are ever installed.
class PackageKitInstaller final : public QObject, public PackageInstaller {
    Q_OBJECT

  public:
    static constexpr const char* serviceName = "org.freedesktop.PackageKit";

    explicit PackageKitInstaller(std::shared_ptr<const TranslationService> service,
                                 QDBusConnection bus = QDBusConnection::systemBus(),
                                 QObject* parent = nullptr);
    ~PackageKitInstaller() override;

    void install(const std::vector<std::string>& packages, Started started, Ended ended) override;

  private:
    void createTransaction(std::function<void(std::optional<LanguagePackError>, QString)> then);
    void resolve(const QStringList& names, Started started, Ended ended);
    void installIds(const QStringList& packageIds, Started started, Ended ended);

    QDBusConnection bus_;
    std::shared_ptr<const TranslationService> service_;
};

}  // namespace tolvane
