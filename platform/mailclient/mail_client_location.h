#pragma once

#include <string>

namespace tolvane::mail_client {

// Where the running mail client is found, worked out here alone so that the program that listens
// and every program that calls it arrive at the same place.
namespace MailClientLocation {

// The program's fixed identifier: it is found by this alone, never by a window title or PATH.
inline constexpr const char* kIdentifier = "app.tolvane.mail";

// $XDG_RUNTIME_DIR/tolvane-mail (created 0700 by the instance); empty when the variable is unset
// or not an absolute path, so that nothing is ever made relative to the working folder.
std::string runtimeDirectory();
// The control socket and the single-instance lock inside that folder; empty when it is.
std::string instanceSocket();
std::string instanceLock();

}  // namespace MailClientLocation
}  // namespace tolvane::mail_client
