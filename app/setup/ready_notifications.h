#pragma once

#include <string>

#include "platform/usernotifications/user_notification_center.h"

namespace tolvane {

// The local notification that a language is ready. One identifier per language, so a later
// notification for the same language replaces the shown one.
namespace ReadyNotifications {

inline constexpr const char* identifierPrefix = "language-ready-";

// The notification for `code` translated into `target`: "<Spanish> is ready".
NotificationRequest request(const std::string& code, const std::string& target);

// Asks for permission, then shows the notification when it was granted; an error ends silently.
void notify(UserNotificationCenter& center, const std::string& code, const std::string& target);

}  // namespace ReadyNotifications
}  // namespace tolvane
