#pragma once

#include <cstddef>
#include <string>

namespace tolvane {

// What the languages step shows, as plain values derived from the model's choices and the
// download states.
struct LanguagesScreenModel {
    struct Chip {
        std::string name;     // the language's display name
        std::string symbol;   // "checkmark.circle.fill" when selected, else "circle"
        std::string caption;  // "Downloaded" when the pack is ready, else empty
        bool operator==(const Chip&) const = default;
    };

    static std::string heading();
    // The sentence under the heading, naming the base language twice.
    static std::string explanation(const std::string& base);
    static std::string downloadNote(const std::string& base);
    static Chip chip(const std::string& code, bool selected, bool ready);
    // "Download <n> and Continue" while `pending` is above 0, else "Continue".
    static std::string continueTitle(size_t pending);
    static bool continueEnabled(size_t selectedCount, bool confirming);
    static bool notifyEnabled(size_t pending);
    // The one-time download note, only while something is left to download.
    static bool showsDownloadNote(size_t pending);
    static bool showsModeRows(size_t selectedCount);
};

}  // namespace tolvane
