/*
 * Ties one transaction path on the bus to a set of handlers: the constructor subscribes to the
 * signals, call() sends methods, and the slots pass what arrives to the handlers. An error code is
 * not reported when it comes but kept and handed over with Finished. ItemProgress and a change of
 * Status both lead to `progressed`, which can therefore be called many times. After detach() the
 * slots find empty handlers and do nothing, so an owner can detach inside a handler and leave the
 * deletion to the event loop.
 */
#include "platform/packages/packagekit_transaction.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include "platform/packages/packagekit_installer.h"

namespace tolvane {

// Sorts by the D-Bus error name, not by the message text. ServiceUnknown becomes serviceMissing; a
// name outside the list, such as one ending in RefusedByPolicy, becomes failed, with the name kept
// in the text.
LanguagePackError packageKitCallError(const QString& name, const QString& message) {
    static const QStringList missing = {
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.Spawn.ServiceNotFound"),
    };
    if (missing.contains(name)) {
        return {LanguagePackError::Code::serviceMissing,
                "The package service is not available: " + message.toStdString()};
    }
    return {LanguagePackError::Code::failed, "The package service refused the request: " +
                                                 name.toStdString() + ": " + message.toStdString()};
}

// The subscriptions name the path, so signals of other transactions do not arrive here. The slots
// are given as strings, so a change to a slot's parameters must be made in these strings too, here
// and in the destructor.
PackageKitTransaction::PackageKitTransaction(QDBusConnection bus, QString path, Handlers handlers,
                                             QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      path_(std::move(path)),
      handlers_(std::move(handlers)),
      watcher_(new QDBusServiceWatcher(QString::fromLatin1(PackageKitInstaller::serviceName), bus_,
                                       QDBusServiceWatcher::WatchForUnregistration, this)) {
    const QString service = QString::fromLatin1(PackageKitInstaller::serviceName);
    const QString interface = QString::fromLatin1(interfaceName);
    bus_.connect(service, path_, interface, QStringLiteral("Package"), this,
                 SLOT(onPackage(uint, QString, QString)));
    bus_.connect(service, path_, interface, QStringLiteral("ErrorCode"), this,
                 SLOT(onErrorCode(uint, QString)));
    bus_.connect(service, path_, interface, QStringLiteral("Finished"), this,
                 SLOT(onFinished(uint, uint)));
    bus_.connect(service, path_, interface, QStringLiteral("ItemProgress"), this,
                 SLOT(onItemProgress(QString, uint, uint)));
    // Status is a property of the transaction, so its changes come through the standard Properties
    // interface on the same path.
    bus_.connect(service, path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("PropertiesChanged"), this,
                 SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // A daemon that has left the bus sends no Finished; this is what ends the wait then.
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (auto vanished = handlers_.vanished) vanished();
    });
}

// Each disconnect repeats the arguments of its connect, since it removes just the subscription
// that matches them all.
PackageKitTransaction::~PackageKitTransaction() {
    const QString service = QString::fromLatin1(PackageKitInstaller::serviceName);
    const QString interface = QString::fromLatin1(interfaceName);
    bus_.disconnect(service, path_, interface, QStringLiteral("Package"), this,
                    SLOT(onPackage(uint, QString, QString)));
    bus_.disconnect(service, path_, interface, QStringLiteral("ErrorCode"), this,
                    SLOT(onErrorCode(uint, QString)));
    bus_.disconnect(service, path_, interface, QStringLiteral("Finished"), this,
                    SLOT(onFinished(uint, uint)));
    bus_.disconnect(service, path_, interface, QStringLiteral("ItemProgress"), this,
                    SLOT(onItemProgress(QString, uint, uint)));
    bus_.disconnect(service, path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
}

// `done` without an error means that the daemon accepted the method, not that the work is
// complete; that is told by Finished.
void PackageKitTransaction::call(const QString& method, const QVariantList& arguments,
                                 std::function<void(std::optional<LanguagePackError>)> done) {
    auto message =
        QDBusMessage::createMethodCall(QString::fromLatin1(PackageKitInstaller::serviceName), path_,
                                       QString::fromLatin1(interfaceName), method);
    message.setArguments(arguments);
    // A child of the transaction, so a reply that comes after its deletion is dropped and `done`
    // is not called.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (watcher->isError()) {
            done(packageKitCallError(watcher->error().name(), watcher->error().message()));
        } else {
            done(std::nullopt);
        }
    });
}

// This slot and the others call a copy of the handler. A handler may call detach(), which empties
// `handlers_` and would otherwise destroy the function while it runs.
void PackageKitTransaction::onPackage(uint info, const QString& packageId, const QString&) {
    if (auto package = handlers_.package) package(info, packageId);
}

void PackageKitTransaction::onErrorCode(uint code, const QString& details) {
    // A later error replaces an earlier one.
    errorCode_ = code;
    errorDetails_ = details;
}

void PackageKitTransaction::onFinished(uint exit, uint) {
    // Without an earlier ErrorCode the code is empty and the details are an empty string.
    if (auto finished = handlers_.finished) finished(exit, errorCode_, errorDetails_);
}

void PackageKitTransaction::onItemProgress(const QString&, uint, uint) {
    if (auto progressed = handlers_.progressed) progressed();
}

void PackageKitTransaction::onPropertiesChanged(const QString& interface,
                                                const QVariantMap& changed, const QStringList&) {
    // The Properties signal is shared by the interfaces of an object, so those of other interfaces
    // are left out.
    if (interface != QLatin1String(interfaceName)) return;
    auto status = changed.find(QStringLiteral("Status"));
    // The signal lists just the properties that changed, and Status need not be among them.
    if (status == changed.end()) return;
    const uint value = status->toUInt();
    // These three say nothing about work being under way. Finished is left out because a refused
    // install finishes as well, and its result belongs to onFinished. So status 31 is skipped and
    // status 1 reports progress.
    if (value == statusUnknown || value == statusWaitingForAuth || value == statusFinished) return;
    if (auto progressed = handlers_.progressed) progressed();
}

}  // namespace tolvane
