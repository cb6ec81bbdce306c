#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// One <item> of the update feed (the XML is described in README.md).
struct AppcastItem {
    std::string title;
    std::string version;      // dotted decimal, compared with the running version
    std::string archiveURL;   // https only
    uint64_t length = 0;      // archive size in bytes
    std::string edSignature;  // base64 Ed25519 signature of the whole archive
};

struct AppcastParseResult {
    std::vector<AppcastItem> items;  // the usable items, in feed order
    std::optional<std::string> error;
};

namespace Appcast {

AppcastParseResult parse(std::string_view xml);
// -1, 0 or 1; missing components count as 0; a non-numeric component makes the version unusable
// (none).
std::optional<int> compareVersions(const std::string& a, const std::string& b);
// The newest item above `currentVersion`, if any.
std::optional<AppcastItem> bestUpdate(const std::vector<AppcastItem>& items,
                                      const std::string& currentVersion);

}  // namespace Appcast
}  // namespace tolvane
