#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "platform/packages/package_installer.h"

namespace tolvane {

// Installs language packs through PackageKit over D-Bus. For each install it makes two
// transactions on `org.freedesktop.PackageKit`: one that resolves the package name to a package
// id among the packages not yet installed, and one that installs that id, trusted packages only,
// marked interactive so that the desktop's authorization dialog is shown. The install counts as
// under way when the transaction leaves the wait for authorization (or reports progress, or
// finishes well); an error code or an unsuccessful finish before that is the error.
//
// The connection is the system bus in production; tests pass a private bus.
class PackageKitInstaller final : public QObject, public PackageInstaller {
    Q_OBJECT

  public:
    static constexpr const char* serviceName = "org.freedesktop.PackageKit";

    explicit PackageKitInstaller(QDBusConnection bus = QDBusConnection::systemBus(),
                                 QObject* parent = nullptr);
    ~PackageKitInstaller() override;

    void install(const std::string& package, Started started) override;

  private:
    void createTransaction(std::function<void(std::optional<LanguagePackError>, QString)> then);
    void resolve(const std::string& package, Started started);
    void installId(const QString& packageId, Started started);

    QDBusConnection bus_;
};

}  // namespace tolvane
