/*
 * Maps a channel name to its certificate summary by exact, case-sensitive comparison; the running
 * program's summary is the same lookup with the channel fixed at build time.
 */
#include "platform/security/code_signing.h"

#include <string_view>

#include "build_config.h"

namespace tolvane::CodeSigning {

std::optional<std::string> summaryForChannel(std::string_view channel) {
    if (channel == "appStore") return std::string("Apple Mac OS Application Signing");
    if (channel == "testFlight") return std::string("TestFlight Beta Distribution");
    if (channel == "direct") return std::string("Developer ID Application: Tolvane (Q7R2ZK5T9W)");
    return std::nullopt;
}

std::optional<std::string> signingCertificateSummary() {
    return summaryForChannel(TOLVANE_CHANNEL);
}

}  // namespace tolvane::CodeSigning
