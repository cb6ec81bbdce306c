#include "app/setup/setup_texts.h"

#include <map>

namespace tolvane::SetupTexts {
namespace {

const std::map<std::string, std::string>& english() {
    static const std::map<std::string, std::string> catalogue = {
        {"macOS %lld", "Linux, system level %lld"},
        {"Apple can't translate %@ into %@", "Apertium can't translate %@ into %@"},
    };
    return catalogue;
}

}  // namespace

std::string localized(const std::string& key) {
    auto it = english().find(key);
    return it == english().end() ? key : it->second;
}

std::string format(const std::string& key, const std::vector<std::string>& values) {
    const std::string pattern = localized(key);
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (pattern.compare(i, 2, "%%") == 0) {
            out += '%';
            i += 1;
        } else if (pattern.compare(i, 2, "%@") == 0 || pattern.compare(i, 4, "%lld") == 0) {
            // A missing value leaves nothing rather than reading past the list.
            if (next < values.size()) out += values[next++];
            i += pattern[i + 1] == '@' ? 1 : 3;
        } else {
            out += '%';
        }
    }
    return out;
}

}  // namespace tolvane::SetupTexts
