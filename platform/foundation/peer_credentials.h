#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <optional>
#include <string>

// Who may speak over a local socket of ours: a process of the same user only, checked on the
// connection itself and on the folder that holds the socket file.
namespace tolvane::PeerCredentials {

// The process, user and group at the other end of a connected local socket (SO_PEERCRED), as the
// kernel recorded them when the connection was made; nothing when they cannot be read.
std::optional<ucred> of(int socketDescriptor);

// Only a process of `owner` may control our programs or be controlled by them.
bool isAllowed(const std::optional<ucred>& peer, uid_t owner);

// Creates `folder` (mode 0700; its parent must exist) or checks an existing one: it must be a real
// folder (not a link) owned by `owner`; other rights are set to 0700. False, with the reason,
// otherwise.
bool preparePrivateFolder(const std::string& folder, uid_t owner, std::string* error);

}  // namespace tolvane::PeerCredentials
