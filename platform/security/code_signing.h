#pragma once

#include <optional>
#include <string>

namespace tolvane {

// The signing identity of the running program. On this system a copy is "signed" by the channel it
// was built for (the TOLVANE_CHANNEL build option), so the summary is the subject that such a
// copy's leaf certificate carries; a local build is unsigned and has none.
namespace CodeSigning {
std::optional<std::string> signingCertificateSummary();
}  // namespace CodeSigning

}  // namespace tolvane
