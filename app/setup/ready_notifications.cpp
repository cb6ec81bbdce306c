#include "app/setup/ready_notifications.h"

#include <QCoreApplication>
#include <QPointer>

#include "shared/translation_settings.h"

namespace tolvane {
namespace ReadyNotifications {

NotificationRequest request(const std::string& code, const std::string& target) {
    const QString source = QString::fromStdString(TranslationSettings::displayName(code));
    const QString into = QString::fromStdString(TranslationSettings::displayName(target));
    NotificationRequest notification;
    notification.identifier = identifierPrefix + code;
    //: Notification title; %1 is a language name
    notification.title =
        QCoreApplication::translate("ReadyNotifications", "%1 is ready").arg(source).toStdString();
    //: Notification; %1 and %2 are language names
    notification.body = QCoreApplication::translate("ReadyNotifications",
                                                    "Tolvane now translates %1 emails into %2.")
                            .arg(source, into)
                            .toStdString();
    notification.playsDefaultSound = true;
    return notification;
}

void notify(UserNotificationCenter& center, const std::string& code, const std::string& target) {
    QPointer<UserNotificationCenter> guarded(&center);
    NotificationRequest notification = request(code, target);
    center.requestAuthorization([guarded, notification](bool granted) {
        if (granted && guarded) guarded->add(notification);
    });
}

}  // namespace ReadyNotifications
}  // namespace tolvane
