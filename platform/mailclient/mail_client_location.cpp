/*
 * Derives the socket and lock paths from one runtime folder, so both come out empty when there is
 * no absolute base.
 */
#include "platform/mailclient/mail_client_location.h"

#include "platform/foundation/app_group_container.h"

namespace tolvane::mail_client::MailClientLocation {

namespace {

std::string inRuntimeDirectory(const char* name) {
    const std::string folder = runtimeDirectory();
    // Joining onto an empty folder would give "/instance.sock", a path at the file system's root.
    return folder.empty() ? std::string() : folder + "/" + name;
}

}  // namespace

std::string runtimeDirectory() {
    const auto runtime = UserPaths::runtimeDir();
    if (!runtime || !runtime->is_absolute()) return {};
    return (*runtime / "tolvane-mail").string();
}

std::string instanceSocket() {
    return inRuntimeDirectory("instance.sock");
}

std::string instanceLock() {
    return inRuntimeDirectory("instance.lock");
}

}  // namespace tolvane::mail_client::MailClientLocation
