#include "extension/options/options_texts.h"

#include <unordered_map>

namespace tolvane {
namespace OptionsTexts {

namespace {

// English words for keys that name another platform's vendor: the translation engine here is
// Apertium, and its settings live in Tolvane, not in the system's.
const std::unordered_map<std::string, std::string>& english() {
    static const std::unordered_map<std::string, std::string> table = {
        {"Looks like %@. Apple's translation can't translate it yet.",
         "Looks like %@. Apertium can't translate it yet."},
        {"Apple can't translate %@ into %@.", "Apertium can't translate %@ into %@."},
        {"Detected: %@, %lld% sure", "Detected: %@, %lld%% sure"},
        // The Option key of the other platform's keyboards is Alt here.
        {"Copy technical details about this email, for a support request. Option-click to view "
         "them.",
         "Copy technical details about this email, for a support request. Alt-click to view "
         "them."},
    };
    return table;
}

}  // namespace

std::string localized(const std::string& key) {
    auto it = english().find(key);
    return it == english().end() ? key : it->second;
}

std::string format(const std::string& key, const std::vector<std::string>& values) {
    const std::string text = localized(key);
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (text.compare(i, 2, "%%") == 0) {
            out += '%';
            ++i;
            continue;
        }
        size_t length = 0;
        size_t index = next;
        if (text.compare(i, 2, "%@") == 0) {
            length = 2;
        } else if (text.compare(i, 4, "%lld") == 0) {
            length = 4;
        } else if (i + 3 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
                   text[i + 2] == '$') {
            index = static_cast<size_t>(text[i + 1] - '1');
            if (text.compare(i + 3, 1, "@") == 0) length = 4;
            if (text.compare(i + 3, 3, "lld") == 0) length = 6;
        }
        if (length == 0) {
            out += '%';
            continue;
        }
        if (index < values.size()) out += values[index];
        next = index + 1;
        i += length - 1;
    }
    return out;
}

}  // namespace OptionsTexts
}  // namespace tolvane
