#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/settings/language_downloads.h"

namespace tolvane {

// What the download strip under the mail and proof screens shows for the requested languages.
struct DownloadStripModel {
    struct Button {
        std::string code;
        std::string title;  // "Retry <name>" when stalled, else "Download <name>"
        bool operator==(const Button&) const = default;
    };

    // A spinner while some code is requested or downloading.
    static bool showsSpinner(const std::vector<std::string>& codes,
                             const std::map<std::string, LanguageDownloads::Status>& statuses);
    // The green check only once every code is ready: a missing language is never marked ready.
    static bool showsReady(const std::vector<std::string>& codes,
                           const std::map<std::string, LanguageDownloads::Status>& statuses);
    // One button per stalled or not-downloaded code, in the order of `codes`.
    static std::vector<Button> buttons(
        const std::vector<std::string>& codes,
        const std::map<std::string, LanguageDownloads::Status>& statuses,
        const std::set<std::string>& stalled);
};

}  // namespace tolvane
