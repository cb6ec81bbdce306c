#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// One translation direction that the on-device engine can offer: the system's two-letter codes,
// the Apertium mode that translates them and the Debian package that brings the mode.
struct ApertiumPair {
    std::string source;   // "es"
    std::string target;   // "en"
    std::string mode;     // "spa-eng": the file <modes folder>/spa-eng.mode
    std::string package;  // "apertium-eng-spa"
};

// The fixed table of directions. Nothing outside it is ever looked up, started or installed: a
// language identifier only selects a row, it never becomes part of a path, a mode name or a
// command.
namespace ApertiumCatalogue {

const std::vector<ApertiumPair>& pairs();

// The row for two language identifiers ("es", "es-MX", "pt_BR"), matched on their language codes.
std::optional<ApertiumPair> pair(const std::string& sourceIdentifier,
                                 const std::string& targetIdentifier);

// The Debian packages of the table, sorted, each once: the allow-list of language packs.
std::vector<std::string> packages();
bool isKnownPackage(const std::string& package);

}  // namespace ApertiumCatalogue
}  // namespace tolvane
