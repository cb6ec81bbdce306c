/*
 * Turns notification requests into asynchronous D-Bus calls and remembers, for each identifier,
 * the server id of what is shown. add() either queues a request behind a running call for the same
 * identifier or passes it to send(), whose reply handler stores the id, answers the callback and
 * gives the newest queued request back to add(). Removals and close signals erase ids, so the next
 * request starts a new notification. The two maps have no lock, so the object must be used from
 * its own thread.
 */
#include "platform/usernotifications/user_notification_center.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tolvane {

namespace {

const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage methodCall(const QString& method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(UserNotificationCenter::serviceName),
                                          path, interface, method);
}

}  // namespace

UserNotificationCenter::UserNotificationCenter(QString applicationName, QDBusConnection bus,
                                               QObject* parent)
    : QObject(parent), applicationName_(std::move(applicationName)), bus_(std::move(bus)) {
    // The slot has to accept both unsigned arguments of the signal for Qt to match them, although
    // the handler uses only the id.
    bus_.connect(QString::fromLatin1(serviceName), path, interface,
                 QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
}

UserNotificationCenter::~UserNotificationCenter() {
    bus_.disconnect(QString::fromLatin1(serviceName), path, interface,
                    QStringLiteral("NotificationClosed"), this,
                    SLOT(onNotificationClosed(uint, uint)));
}

void UserNotificationCenter::requestAuthorization(std::function<void(bool granted)> completion) {
    if (!bus_.isConnected()) {
        // The answer is queued so that the callback runs after this method has returned, as it
        // does when a server replies. With this object as the context, destroying it first drops
        // the callback.
        QMetaObject::invokeMethod(
            this, [completion = std::move(completion)] { completion(false); },
            Qt::QueuedConnection);
        return;
    }
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(methodCall("GetServerInformation")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [watcher, completion = std::move(completion)] {
                watcher->deleteLater();
                // Reading the reply as four strings turns a reply with another signature into an
                // error too, which then counts as not granted.
                QDBusPendingReply<QString, QString, QString, QString> reply = *watcher;
                completion(!reply.isError());
            });
}

void UserNotificationCenter::add(const NotificationRequest& request, Completion completion) {
    Pending pending{request, std::move(completion)};
    auto flight = inFlight_.find(request.identifier);
    // The presence of an entry, even with an empty list, means that a call for this identifier is
    // under way.
    if (flight != inFlight_.end()) {
        flight->second.push_back(std::move(pending));
        return;
    }
    send(std::move(pending));
}

QVariantMap UserNotificationCenter::hints(const NotificationRequest& request,
                                          UserNotificationCenterDelegate* delegate) {
    QVariantMap hints;
    if (!delegate) {
        if (request.playsDefaultSound)
            hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
        return hints;
    }
    // send() asks for the hints just before the call, so a request that is skipped while waiting
    // does not reach the delegate.
    const unsigned options = delegate->willPresentNotification(request);
    const bool banner = (options & NotificationPresentationOptions::banner) != 0;
    // The value is stored as uchar so that it travels as a D-Bus byte; a plain int would be sent
    // as a 32-bit integer.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(banner ? 1 : 0)));
    // Both the request and the delegate must want the sound. If either does not, the server is
    // told to stay silent instead of being left to its own default.
    if (request.playsDefaultSound && (options & NotificationPresentationOptions::sound) != 0) {
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    } else {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    return hints;
}

void UserNotificationCenter::send(Pending pending) {
    if (!bus_.isConnected()) {
        QMetaObject::invokeMethod(
            this,
            [completion = std::move(pending.completion)] {
                if (completion) completion(std::string("The session bus is not available."));
            },
            Qt::QueuedConnection);
        return;
    }
    const std::string identifier = pending.request.identifier;
    // Creates the empty entry that marks the call as under way. It comes before the delegate is
    // asked, so a delegate that calls add() for the same identifier is queued instead of starting
    // a second call.
    inFlight_[identifier];
    // Zero asks the server for a new notification.
    uint replaces = 0;
    if (auto shown = serverIds_.find(identifier); shown != serverIds_.end()) {
        replaces = shown->second;
    }
    const QVariantMap hints = UserNotificationCenter::hints(pending.request, delegate_);
    auto message = methodCall(QStringLiteral("Notify"));
    message.setArguments(
        {applicationName_, replaces, QString(), QString::fromStdString(pending.request.title),
         QString::fromStdString(pending.request.body), QStringList(), hints, int(-1)});
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, identifier, completion = std::move(pending.completion)] {
                watcher->deleteLater();
                QDBusPendingReply<uint> reply = *watcher;
                std::optional<std::string> error;
                if (reply.isError()) {
                    error = reply.error().message().toStdString();
                } else {
                    // A replacement normally brings the same id back. After an error the earlier
                    // id, if any, stays in place, so the next request still names it.
                    serverIds_[identifier] = reply.value();
                }
                // The waiting requests are taken out and the mark is erased before any callback
                // runs, because a callback may call add() for this identifier and change the map.
                std::vector<Pending> next = std::move(inFlight_[identifier]);
                inFlight_.erase(identifier);
                if (completion) completion(error);
                if (next.empty()) return;
                // The requests that waited: each replaces the one before it, so only the newest is
                // shown; the others are answered as shown and replaced.
                Pending newest = std::move(next.back());
                next.pop_back();
                for (auto& skipped : next) {
                    if (skipped.completion) skipped.completion(std::nullopt);
                }
                // This goes through add() and not straight to send(), since one of the callbacks
                // above may have started another call for this identifier; the request then waits
                // its turn.
                add(newest.request, std::move(newest.completion));
            });
}

void UserNotificationCenter::removeDeliveredNotifications(
    const std::vector<std::string>& identifiers) {
    for (const auto& identifier : identifiers) {
        auto shown = serverIds_.find(identifier);
        if (shown == serverIds_.end()) continue;
        auto message = methodCall(QStringLiteral("CloseNotification"));
        message.setArguments({shown->second});
        // The id was copied into the message first, as erasing invalidates the iterator.
        // Forgetting it now lets an add() that follows at once start a new notification.
        serverIds_.erase(shown);
        bus_.asyncCall(message);
    }
}

std::optional<uint> UserNotificationCenter::serverIdentifier(const std::string& identifier) const {
    auto shown = serverIds_.find(identifier);
    if (shown == serverIds_.end()) return std::nullopt;
    return shown->second;
}

void UserNotificationCenter::onNotificationClosed(uint id, uint) {
    // A closed notification is not replaced: the next one of its identifier is a new one.
    for (auto it = serverIds_.begin(); it != serverIds_.end(); ++it) {
        // An id without an entry is ignored, as happens after removeDeliveredNotifications() has
        // already erased it.
        if (it->second == id) {
            serverIds_.erase(it);
            return;
        }
    }
}

}  // namespace tolvane
