/*
 * Decides who may use a local socket by comparing user ids, once on the connection and once on the
 * folder around the socket file. A caller passes what of() returns straight to isAllowed, while
 * preparePrivateFolder works on its own.
 */
#include "platform/foundation/peer_credentials.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace tolvane::PeerCredentials {

std::optional<ucred> of(int socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof(credentials)) {
        return std::nullopt;
    }
    return credentials;
}

// Credentials that could not be read count as a refusal.
bool isAllowed(const std::optional<ucred>& peer, uid_t owner) {
    return peer.has_value() && peer->uid == owner;
}

bool preparePrivateFolder(const std::string& folder, uid_t owner, std::string* error) {
    auto fail = [error](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    // An existing entry is no error yet; the checks below decide whether it will do.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return fail("cannot create " + folder + ": " + std::strerror(errno));
    }
    struct stat info {};
    // lstat does not follow a link, so a link to a folder fails the next check.
    if (lstat(folder.c_str(), &info) != 0) return fail("cannot read " + folder);
    if (!S_ISDIR(info.st_mode)) return fail(folder + " is not a folder");
    if (info.st_uid != owner) return fail(folder + " belongs to another user");
    // Wider rights are narrowed; rights the owner lacks are given, or binding a socket there fails.
    if ((info.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
        return fail("cannot make " + folder + " private");
    }
    return true;
}

}  // namespace tolvane::PeerCredentials
