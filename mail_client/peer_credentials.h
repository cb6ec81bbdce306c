#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace tolvane::mail_client::PeerCredentials {

// The process, user and group at the other end of a connected local socket (SO_PEERCRED), as the
// kernel recorded them when the connection was made; nothing when they cannot be read.
std::optional<ucred> of(int socketDescriptor);

// Only a process of the user who runs the mail client may control it.
bool isAllowed(const std::optional<ucred>& peer, uid_t owner);

// Creates `folder` (mode 0700) or checks an existing one: it must be a real folder (not a link)
// owned by `owner`; wider rights are narrowed to 0700. False, with the reason, otherwise.
bool preparePrivateFolder(const std::string& folder, uid_t owner, std::string* error);

}  // namespace tolvane::mail_client::PeerCredentials
