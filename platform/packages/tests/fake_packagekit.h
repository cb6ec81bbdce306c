/*
 * One virtual object serves the daemon's path and everything below it, so handleMessage() gets the
 * calls to the main object and to each transaction and tells them apart by member name. Tests set
 * `available` and `install` beforehand and read `calls` afterwards. A request is answered first
 * and its signals follow at once on the same connection, so the client sees the reply before them.
 */
#pragma once

// A small stand-in for the PackageKit daemon on a test's private bus: it answers
// CreateTransaction, SetHints, Resolve and InstallPackages, records every call and emits the
// signals the real daemon emits for the scripted outcome.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

namespace tolvane::test_support {

class FakePackageKit final : public QDBusVirtualObject {
  public:
    // Chooses what follows an InstallPackages call; Resolve does not depend on it.
    enum class Install {
        authorized,      // waits for authorization, then is queued
        finishesAtOnce,  // finishes well without reporting progress first
        refused,         // the authorization is refused
        callFails,       // the InstallPackages call itself is refused
        installs,        // authorized, queued, then finishes well
        failsLater,      // authorized, queued, then fails with the daemon's own reason
    };

    explicit FakePackageKit(QDBusConnection bus) : bus_(std::move(bus)) {}

    // The object is registered before the name, so a client that sees the service finds the object
    // in place. False when either step fails.
    bool start() {
        return bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/PackageKit"), this,
                                          QDBusConnection::VirtualObjectRegisterOption::SubPath) &&
               bus_.registerService(QStringLiteral("org.freedesktop.PackageKit"));
    }

    // The ids that Resolve can find. A name missing here yields no Package signal, which is how a
    // test makes a package unavailable.
    QStringList available = {QStringLiteral("apertium-eng-spa;0.8.2-1;all;debian"),
                             QStringLiteral("apertium-fr-es;0.9.2-1;all;debian")};
    Install install = Install::authorized;
    // In order of arrival, each with its arguments: "CreateTransaction", "SetHints
    // interactive=true", "Resolve 65544 apertium-fr-es", "InstallPackages 2
    // apertium-fr-es;0.9.2-1;all;debian".
    QStringList calls;

    QString introspect(const QString&) const override { return {}; }

    // Returns true on every path, since each message gets its reply here, unknown members
    // included.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (member == QLatin1String("CreateTransaction")) {
            calls << member;
            // Counts up from 1: in a first install, t1 is the resolving transaction and t2 the
            // installing one.
            const QString path = QStringLiteral("/org/freedesktop/PackageKit/t%1").arg(++count_);
            bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
            return true;
        }
        const QString path = message.path();
        if (member == QLatin1String("SetHints")) {
            calls << member + QLatin1Char(' ') +
                         args.value(0).toStringList().join(QLatin1Char(','));
            bus_.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("Resolve")) {
            // The filter in the first argument is recorded but not applied, so tests check it
            // through `calls`.
            const QStringList names = args.value(1).toStringList();
            calls << QStringLiteral("Resolve %1 %2")
                         .arg(args.value(0).toULongLong())
                         .arg(names.join(QLatin1Char(',')));
            bus_.send(message.createReply());
            for (const QString& id : available) {
                if (names.contains(id.section(QLatin1Char(';'), 0, 0))) {
                    // The number carries a u suffix because the client's slot takes an unsigned
                    // integer; a plain int would go out as another D-Bus type and not match.
                    signal(path, QStringLiteral("Package"), {2u, id, QStringLiteral("summary")});
                }
            }
            // Finishes with success even when nothing was found, so the client must notice missing
            // packages itself.
            signal(path, QStringLiteral("Finished"), {1u, 10u});
            return true;
        }
        if (member == QLatin1String("InstallPackages")) {
            calls << QStringLiteral("InstallPackages %1 %2")
                         .arg(args.value(0).toULongLong())
                         .arg(args.value(1).toStringList().join(QLatin1Char(',')));
            // No signal follows the error reply, so the client has just the failed call to go by.
            if (install == Install::callFails) {
                bus_.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.PackageKit.Transaction.RefusedByPolicy"),
                    QStringLiteral("refused")));
                return true;
            }
            bus_.send(message.createReply());
            // No status is sent before the finish, so the client must take the finish itself as
            // proof that the install started.
            if (install == Install::finishesAtOnce) {
                signal(path, QStringLiteral("Finished"), {1u, 10u});
                return true;
            }
            status(path, 31);  // waiting for authorization
            if (install == Install::refused) {
                // The error goes out before the finish, as the client attaches the last code it
                // has seen to Finished.
                signal(path, QStringLiteral("ErrorCode"), {48u, QStringLiteral("not allowed")});
                signal(path, QStringLiteral("Finished"), {2u, 0u});
                return true;
            }
            status(path, 1);  // authorized and queued
            // With `authorized` neither branch applies: the transaction stays open without a
            // finish, leaving the install under way.
            if (install == Install::installs) {
                signal(path, QStringLiteral("Finished"), {1u, 10u});
            } else if (install == Install::failsLater) {
                signal(path, QStringLiteral("ErrorCode"),
                       {5u, QStringLiteral("No space left on device")});
                signal(path, QStringLiteral("Finished"), {2u, 10u});
            }
            return true;
        }
        // An error reply lets a call that this class does not know fail at once instead of waiting
        // for a timeout.
        bus_.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
        return true;
    }

  private:
    void signal(const QString& path, const QString& name, const QVariantList& arguments) {
        auto message = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.PackageKit.Transaction"), name);
        message.setArguments(arguments);
        bus_.send(message);
    }

    // The value stays unsigned inside the variant, and Status is the sole property in the map. The
    // interface name comes first because the client ignores changes of other interfaces.
    void status(const QString& path, uint value) {
        auto message =
            QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"));
        message.setArguments({QStringLiteral("org.freedesktop.PackageKit.Transaction"),
                              QVariantMap{{QStringLiteral("Status"), QVariant::fromValue(value)}},
                              QStringList()});
        bus_.send(message);
    }

    QDBusConnection bus_;
    int count_ = 0;
};

}  // namespace tolvane::test_support
