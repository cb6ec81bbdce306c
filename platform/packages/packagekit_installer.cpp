#include "platform/packages/packagekit_installer.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <memory>

#include "platform/foundation/logger.h"
#include "platform/packages/packagekit_transaction.h"
#include "platform/translation/apertium_catalogue.h"

namespace tolvane {

namespace {

const Logger& logger() {
    static const Logger log("app.tolvane.mac.packages", "packagekit");
    return log;
}

// The name part of a package id "name;version;arch;data".
QString packageIdName(const QString& packageId) {
    return packageId.section(QLatin1Char(';'), 0, 0);
}

// Calls `started` at most once, however many of the transaction's signals want to.
struct Once {
    explicit Once(PackageInstaller::Started started) : started_(std::move(started)) {}
    bool done() const { return !started_; }
    void operator()(std::optional<LanguagePackError> error) {
        if (!started_) return;
        auto started = std::move(started_);
        started_ = nullptr;
        started(std::move(error));
    }

  private:
    PackageInstaller::Started started_;
};

LanguagePackError finishedError(uint exit, std::optional<uint> code, const QString& details) {
    using Code = LanguagePackError::Code;
    std::string text = details.toStdString();
    if (code == PackageKitTransaction::errorNotAuthorized) {
        return {Code::refused, "The install was not authorized. " + text};
    }
    if (exit == PackageKitTransaction::exitCancelled ||
        code == PackageKitTransaction::errorTransactionCancelled) {
        return {Code::cancelled, "The install was cancelled. " + text};
    }
    return {Code::failed, "The install could not start (exit " + std::to_string(exit) +
                              (code ? ", error " + std::to_string(*code) : std::string()) + "). " +
                              text};
}

}  // namespace

PackageKitInstaller::PackageKitInstaller(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

PackageKitInstaller::~PackageKitInstaller() = default;

void PackageKitInstaller::install(const std::string& package, Started started) {
    if (!ApertiumCatalogue::isKnownPackage(package)) {
        // Only the table's packages are ever installed; anything else is refused unseen.
        QMetaObject::invokeMethod(
            this,
            [started = std::move(started)] {
                started(LanguagePackError{LanguagePackError::Code::unavailable,
                                          "Not a language pack."});
            },
            Qt::QueuedConnection);
        return;
    }
    if (!bus_.isConnected()) {
        QMetaObject::invokeMethod(
            this,
            [started = std::move(started)] {
                started(LanguagePackError{LanguagePackError::Code::serviceMissing,
                                          "The system bus is not available."});
            },
            Qt::QueuedConnection);
        return;
    }
    resolve(package, std::move(started));
}

void PackageKitInstaller::createTransaction(
    std::function<void(std::optional<LanguagePackError>, QString)> then) {
    auto message = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QStringLiteral("/org/freedesktop/PackageKit"),
        QStringLiteral("org.freedesktop.PackageKit"), QStringLiteral("CreateTransaction"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            then(packageKitCallError(reply.error().name(), reply.error().message()), {});
            return;
        }
        then(std::nullopt, reply.value().path());
    });
}

void PackageKitInstaller::resolve(const std::string& package, Started started) {
    auto once = std::make_shared<Once>(std::move(started));
    const QString name = QString::fromStdString(package);
    createTransaction([this, once, name](std::optional<LanguagePackError> error, QString path) {
        if (error) return (*once)(std::move(error));
        auto found = std::make_shared<QString>();
        auto self = std::make_shared<PackageKitTransaction*>(nullptr);
        auto retire = [self] {
            (*self)->detach();
            (*self)->deleteLater();
        };
        PackageKitTransaction::Handlers handlers;
        handlers.package = [found, name](uint info, const QString& packageId) {
            if (info == PackageKitTransaction::infoAvailable && found->isEmpty() &&
                packageIdName(packageId) == name) {
                *found = packageId;
            }
        };
        handlers.finished = [this, once, found, name, retire](uint exit, std::optional<uint> code,
                                                              const QString& details) {
            retire();
            if (exit != PackageKitTransaction::exitSuccess) {
                return (*once)(finishedError(exit, code, details));
            }
            if (found->isEmpty()) {
                return (*once)(LanguagePackError{
                    LanguagePackError::Code::unavailable,
                    "The package service has no installable " + name.toStdString() + "."});
            }
            installId(*found, [once](std::optional<LanguagePackError> error) {
                (*once)(std::move(error));
            });
        };
        handlers.vanished = [once, retire] {
            retire();
            (*once)(
                LanguagePackError{LanguagePackError::Code::failed, "The package service stopped."});
        };
        *self = new PackageKitTransaction(bus_, path, std::move(handlers), this);
        const QVariantList arguments = {
            QVariant::fromValue<qulonglong>(PackageKitTransaction::filterNotInstalled |
                                            PackageKitTransaction::filterNewest),
            QStringList{name}};
        (*self)->call(QStringLiteral("Resolve"), arguments,
                      [once, retire](std::optional<LanguagePackError> error) {
                          if (!error) return;
                          retire();
                          (*once)(std::move(error));
                      });
    });
}

void PackageKitInstaller::installId(const QString& packageId, Started started) {
    auto once = std::make_shared<Once>(std::move(started));
    createTransaction([this, once, packageId](std::optional<LanguagePackError> error,
                                              QString path) {
        if (error) return (*once)(std::move(error));
        auto self = std::make_shared<PackageKitTransaction*>(nullptr);
        auto retire = [self] {
            (*self)->detach();
            (*self)->deleteLater();
        };
        PackageKitTransaction::Handlers handlers;
        // Past the authorization: the install runs or waits its turn in the daemon's queue.
        handlers.progressed = [once] { (*once)(std::nullopt); };
        handlers.package = [once](uint, const QString&) { (*once)(std::nullopt); };
        handlers.finished = [once, retire, packageId](uint exit, std::optional<uint> code,
                                                      const QString& details) {
            retire();
            if (exit == PackageKitTransaction::exitSuccess) return (*once)(std::nullopt);
            auto failure = finishedError(exit, code, details);
            if (once->done()) {
                logger().error("Install of %{public}s ended without success: %{public}s",
                               {packageId.toStdString(), failure.message});
                return;
            }
            (*once)(std::move(failure));
        };
        handlers.vanished = [once, retire] {
            retire();
            (*once)(
                LanguagePackError{LanguagePackError::Code::failed, "The package service stopped."});
        };
        *self = new PackageKitTransaction(bus_, path, std::move(handlers), this);
        // Interactive, so that the desktop asks the user for authorization.
        (*self)->call(QStringLiteral("SetHints"), {QStringList{QStringLiteral("interactive=true")}},
                      [](std::optional<LanguagePackError>) {});
        const QVariantList arguments = {
            QVariant::fromValue<qulonglong>(PackageKitTransaction::flagOnlyTrusted),
            QStringList{packageId}};
        (*self)->call(QStringLiteral("InstallPackages"), arguments,
                      [once, retire](std::optional<LanguagePackError> error) {
                          if (!error) return;
                          retire();
                          (*once)(std::move(error));
                      });
    });
}

}  // namespace tolvane
