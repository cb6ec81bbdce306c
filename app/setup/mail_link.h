#pragma once

#include <optional>

#include "platform/foundation/date.h"

namespace tolvane {

class Workspace;

// The mail client as the application sees it. So far only whether it runs: the first running
// program of this user that is the mail client ("tolvane-mail") and reports a launch date.
namespace MailLink {

inline constexpr const char* mailExecutableName = "tolvane-mail";

std::optional<Date> mailLaunchDate(const Workspace& workspace);
bool isMailRunning(const Workspace& workspace);

}  // namespace MailLink
}  // namespace tolvane
