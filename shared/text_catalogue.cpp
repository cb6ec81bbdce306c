/*
 * Turns a text key into the words shown, through one process-wide lookup function that every
 * TextCatalogue object shares. format passes the translated pattern from localized on to fill, so
 * a translation can reorder the values with numbered placeholders. Until setLookup installs a
 * function, keys come back unchanged.
 */
#include "shared/text_catalogue.h"

#include <mutex>
#include <utility>

namespace tolvane {
namespace {

// Installed once at start, read from the user-interface thread and the plug-in's workers alike.
std::mutex lookupLock;
TextCatalogue::Lookup& installedLookup() {
    static TextCatalogue::Lookup lookup;
    return lookup;
}

}  // namespace

void TextCatalogue::setLookup(Lookup lookup) {
    std::lock_guard lock(lookupLock);
    installedLookup() = std::move(lookup);
}

std::string TextCatalogue::localized(const std::string& key) const {
    // The function is copied under the lock and called after its release, so a slow lookup holds
    // up no other thread and one that calls back into the catalogue cannot deadlock.
    Lookup lookup;
    {
        std::lock_guard lock(lookupLock);
        lookup = installedLookup();
    }
    if (!lookup || key.empty()) return key;
    std::string text = lookup(context_, key);
    return text.empty() ? key : text;
}

std::string TextCatalogue::format(const std::string& key,
                                  const std::vector<std::string>& values) const {
    return fill(localized(key), values);
}

std::string TextCatalogue::fill(const std::string& pattern,
                                const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (pattern.compare(i, 2, "%%") == 0) {
            out += '%';
            ++i;
            continue;
        }
        size_t length = 0;
        size_t index = next;
        if (pattern.compare(i, 2, "%@") == 0) {
            length = 2;
        } else if (pattern.compare(i, 4, "%lld") == 0) {
            length = 4;
        } else if (i + 3 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9' &&
                   pattern[i + 2] == '$') {
            // Positions have one digit: "%10$@" fails the '$' test above and is copied as written.
            index = static_cast<size_t>(pattern[i + 1] - '1');
            if (pattern.compare(i + 3, 1, "@") == 0) length = 4;
            if (pattern.compare(i + 3, 3, "lld") == 0) length = 6;
        }
        if (length == 0) {
            out += '%';
            continue;
        }
        // Values are appended without being scanned, so a "%@" inside a value stays as it is.
        if (index < values.size()) out += values[index];
        // With values a, b, c, "%2$@ %@" gives "b c": index 1 sets next to 2.
        next = index + 1;
        i += length - 1;
    }
    return out;
}

}  // namespace tolvane
