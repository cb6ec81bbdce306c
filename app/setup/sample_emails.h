#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/setup/mail_link.h"
#include "platform/foundation/date.h"

namespace tolvane {

// The built-in sample message (a school's note about a parents' meeting) in nine languages. It
// carries the sample header, so when the extension translates it the extension records a sample
// translation in its status record: that is how the application learns translation works in Mail.
namespace SampleEmails {

inline constexpr const char* senderAddress = "sample@tolvane.app";
inline constexpr const char* recipientAddress = "you@example.com";
inline constexpr const char* messageHost = "tolvane.app";

// A code names a file and fills a header line, so only short codes of letters, digits and "-"
// are taken (at most as long as the extension reads the header's value).
bool isValidCode(std::string_view code);
bool hasContent(const std::string& code);
// The whole message, CR LF throughout; nothing for a code that isValidCode() rejects. A valid
// code without a sample of its own gets the Spanish texts and keeps its own code in the headers.
std::optional<std::string> build(const std::string& code, Date now);
std::string dateHeader(Date date);

// The user's own folder for the sample files: $XDG_RUNTIME_DIR/tolvane/samples, else
// $XDG_CACHE_HOME (or ~/.cache)/tolvane/samples; made 0700, and refused when it is not a folder of
// this user's that only the user may enter. Nothing when there is no such folder.
std::optional<std::filesystem::path> privateFolder();

// Writes "Tolvane sample (<code>).eml" into `folder` (atomically, 0600, an earlier file replaced)
// and hands it to the mail client as one argument: over its socket when it runs, else as one
// element of the program's argument vector. True when the mail client took the file.
bool open(const std::string& code, Date now, const std::filesystem::path& folder,
          MailLink::MailClient& client);

}  // namespace SampleEmails
}  // namespace tolvane
