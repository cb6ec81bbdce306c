#include "app/setup/mail_link.h"

#include "platform/appkit/workspace.h"

namespace tolvane::MailLink {

std::optional<Date> mailLaunchDate(const Workspace& workspace) {
    for (const auto& application : workspace.runningApplications()) {
        if (application.executable.filename() == mailExecutableName) return application.launchDate;
    }
    return std::nullopt;
}

bool isMailRunning(const Workspace& workspace) {
    return mailLaunchDate(workspace).has_value();
}

}  // namespace tolvane::MailLink
