#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// A local notification to show at once.
struct NotificationRequest {
    std::string identifier;  // "language-ready-es": a later request with it replaces this one
    std::string title;
    std::string body;
    bool playsDefaultSound = true;
};

// How a notification is presented, as option bits (they combine).
namespace NotificationPresentationOptions {
inline constexpr unsigned badge = 1u << 0;
inline constexpr unsigned sound = 1u << 1;
inline constexpr unsigned list = 1u << 3;
inline constexpr unsigned banner = 1u << 4;
}  // namespace NotificationPresentationOptions

// Decides how the application's notifications are presented. The desktop presents every
// notification the same way whether the application is in front or not, so the delegate is asked
// for each one. What the options become on the notification service:
// - banner: urgency normal (1), shown as a pop-up; without it, urgency low (0), which servers keep
//   in their list without a pop-up;
// - sound (with a request that plays the default sound): the hint "sound-name" =
//   "message-new-instant"; without it, the hint "suppress-sound" = true.
// Badges do not exist on the desktop and are ignored.
class UserNotificationCenterDelegate {
  public:
    virtual ~UserNotificationCenterDelegate() = default;
    virtual unsigned willPresentNotification(const NotificationRequest& request) = 0;
};

// Local notifications through the desktop's notification service (freedesktop
// `org.freedesktop.Notifications` on the session bus). Each identifier keeps the id the server
// gave its notification, and a later notification with the same identifier replaces it
// (`replaces_id`). Permission: the desktop has no per-application permission for notifications, so
// authorization is granted exactly when a notification server answers.
//
// Every answer arrives on the thread of the event loop that drives the object.
class UserNotificationCenter final : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";

    // `applicationName` is the app_name of every notification; `bus` is the session bus in
    // production and a private bus in tests.
    explicit UserNotificationCenter(QString applicationName = QStringLiteral("Tolvane"),
                                    QDBusConnection bus = QDBusConnection::sessionBus(),
                                    QObject* parent = nullptr);
    ~UserNotificationCenter() override;

    // Asks the notification server for its information; true when it answered. Never fails.
    void requestAuthorization(std::function<void(bool granted)> completion);

    // Shows the notification, replacing the shown one of the same identifier. `completion`
    // (optional) gets an error text when the server refused or did not answer.
    void add(const NotificationRequest& request,
             std::function<void(std::optional<std::string> error)> completion = nullptr);

    // Closes the shown notifications of these identifiers.
    void removeDeliveredNotifications(const std::vector<std::string>& identifiers);

    // The object that decides how notifications are presented; null (the default): no urgency,
    // and the default sound when the request plays it. Not owned; the delegate clears itself
    // before it goes.
    void setDelegate(UserNotificationCenterDelegate* delegate) { delegate_ = delegate; }
    UserNotificationCenterDelegate* delegate() const { return delegate_; }

    // The hints a request is sent with, given the delegate.
    static QVariantMap hints(const NotificationRequest& request,
                             UserNotificationCenterDelegate* delegate);

    // The server's id of the notification shown for an identifier (tests, diagnostics).
    std::optional<uint> serverIdentifier(const std::string& identifier) const;

  private slots:
    void onNotificationClosed(uint id, uint reason);

  private:
    QString applicationName_;
    QDBusConnection bus_;
    UserNotificationCenterDelegate* delegate_ = nullptr;
    std::map<std::string, uint> serverIds_;
    using Completion = std::function<void(std::optional<std::string> error)>;
    struct Pending {
        NotificationRequest request;
        Completion completion;
    };
    void send(Pending pending);
    // Identifiers whose Notify call is under way, each with the requests that wait for its answer,
    // so that a replacement never races its predecessor into two notifications.
    std::map<std::string, std::vector<Pending>> inFlight_;
};

}  // namespace tolvane
