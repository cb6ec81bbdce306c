#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "platform/packages/language_pack_error.h"

class QDBusServiceWatcher;

namespace tolvane {

// One PackageKit transaction object: sends its method calls and hands on the signals it emits.
// Signal handlers are connected when the object is made, before any call, so nothing the daemon
// emits in answer is missed.
class PackageKitTransaction final : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* interfaceName = "org.freedesktop.PackageKit.Transaction";
    // PackageKit's enumerations, as far as they are used here.
    static constexpr uint exitSuccess = 1;
    static constexpr uint exitCancelled = 3;
    static constexpr uint infoAvailable = 2;
    static constexpr uint statusUnknown = 0;
    static constexpr uint statusFinished = 18;
    static constexpr uint statusWaitingForAuth = 31;
    static constexpr uint errorTransactionCancelled = 17;
    static constexpr uint errorNotAuthorized = 48;
    static constexpr qulonglong filterNotInstalled = 1ULL << 3;
    static constexpr qulonglong filterNewest = 1ULL << 16;
    static constexpr qulonglong flagOnlyTrusted = 1ULL << 1;

    struct Handlers {
        std::function<void(uint info, const QString& packageId)> package;
        // The transaction reported work beyond waiting for authorization.
        std::function<void()> progressed;
        // Finished, with the last error code and its details when one was emitted.
        std::function<void(uint exit, std::optional<uint> errorCode, const QString& details)>
            finished;
        // The daemon left the bus.
        std::function<void()> vanished;
    };

    PackageKitTransaction(QDBusConnection bus, QString path, Handlers handlers,
                          QObject* parent = nullptr);
    ~PackageKitTransaction() override;

    // Calls a method of the transaction; `done` gets the call's error, if any.
    void call(const QString& method, const QVariantList& arguments,
              std::function<void(std::optional<LanguagePackError>)> done);

    // Drops the handlers: nothing more is reported.
    void detach() { handlers_ = {}; }

  private slots:
    void onPackage(uint info, const QString& packageId, const QString& summary);
    void onErrorCode(uint code, const QString& details);
    void onFinished(uint exit, uint runtime);
    void onItemProgress(const QString& packageId, uint status, uint percentage);
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

  private:
    QDBusConnection bus_;
    QString path_;
    Handlers handlers_;
    std::optional<uint> errorCode_;
    QString errorDetails_;
    QDBusServiceWatcher* watcher_;
};

// The error a failed D-Bus call stands for: a missing service, or a failure to start.
LanguagePackError packageKitCallError(const QString& name, const QString& message);

}  // namespace tolvane
