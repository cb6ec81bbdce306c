#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// The signing identity of the running program. On this system a copy is "signed" by the channel it
// was built for (the TOLVANE_CHANNEL build option), so the summary is the subject that such a
// copy's leaf certificate carries; a local build is unsigned and has none.
namespace CodeSigning {
std::optional<std::string> signingCertificateSummary();
// The summary of a copy built for `channel` ("local", "appStore", "testFlight", "direct"); none
// for a local build or a channel this system does not know.
std::optional<std::string> summaryForChannel(std::string_view channel);
}  // namespace CodeSigning

}  // namespace tolvane
