/*
 * Claims the freedesktop notification path and name on the connection it is given and answers
 * incoming calls in one dispatcher, chosen by member name. Calls that show or close a notification
 * land in public vectors for a test to read afterwards, and a close request is followed by the
 * same signal that a dismissal sends. Nothing is on the bus until start() has run, so a test can
 * begin without a server.
 */
#pragma once

// A notification server for tests, on a private bus: records every call and answers like a real
// server (a new id for each notification, the same id for a replacement).
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <vector>

namespace tolvane::test_support {

class FakeNotificationServer final : public QDBusVirtualObject {
  public:
    explicit FakeNotificationServer(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool start() {
        // The object is registered before the name, so a client that sees the service can already
        // reach its object. If the first step fails, the name is not claimed.
        return bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this) &&
               bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    struct Notification {
        QString application;
        // The id the client asked to replace; 0 means a new notification.
        uint replaces;
        QString title;
        QString body;
        QVariantMap hints;
        int timeout;
        uint id;
    };
    std::vector<Notification> notified;
    std::vector<uint> closed;
    bool answersInformation = true;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const auto args = message.arguments();
        if (message.member() == QLatin1String("GetServerInformation")) {
            if (!answersInformation) {
                bus_.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("no")));
                return true;
            }
            bus_.send(message.createReply({QStringLiteral("fake"), QStringLiteral("tests"),
                                           QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        // The arguments are application name, replaced id, icon, title, body, actions, hints and
        // timeout; the icon (2) and the actions (5) are not recorded. A call with another argument
        // count falls through to the UnknownMethod error.
        if (message.member() == QLatin1String("Notify") && args.size() == 8) {
            const uint replaces = args[1].toUInt();
            // The counter starts at 40, so the first new notification gets 41. A call that
            // replaces 41 gets 41 back and leaves the counter alone.
            const uint id = replaces != 0 ? replaces : ++lastId_;
            notified.push_back({args[0].toString(), replaces, args[3].toString(),
                                args[4].toString(), qdbus_cast<QVariantMap>(args[6]),
                                args[7].toInt(), id});
            bus_.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        if (message.member() == QLatin1String("CloseNotification")) {
            const uint id = args.value(0).toUInt();
            closed.push_back(id);
            bus_.send(message.createReply());
            closeByServer(id);
            return true;
        }
        bus_.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member()));
        // True tells Qt that the message was handled, so Qt sends no error reply of its own.
        return true;
    }

    // The user (or the server) closed a notification.
    void closeByServer(uint id) {
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                 QStringLiteral("org.freedesktop.Notifications"),
                                                 QStringLiteral("NotificationClosed"));
        // Both arguments must be unsigned, because the client's slot takes two uints and a signed
        // 2 would change the signal's signature.
        signal.setArguments({id, 2u});
        bus_.send(signal);
    }

  private:
    QDBusConnection bus_;
    uint lastId_ = 40;
};

}  // namespace tolvane::test_support
