#include "app/setup/ready_notifications.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/setup/setup_texts.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace ReadyNotifications {

NotificationRequest request(const std::string& code, const std::string& target) {
    const std::string source = TranslationSettings::displayName(code);
    const std::string into = TranslationSettings::displayName(target);
    NotificationRequest notification;
    notification.identifier = identifierPrefix + code;
    //: Title of the desktop notification when a language finished downloading; %@ is the
    //: language's name.
    notification.title = SetupTexts::format("%@ is ready", {source});
    //: Desktop notification when a language finished downloading; the first %@ is that
    //: language's name, the second the language emails are translated into.
    notification.body =
        SetupTexts::format("Tolvane now translates %@ emails into %@.", {source, into});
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
