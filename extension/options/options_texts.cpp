#include "extension/options/options_texts.h"

#include <unordered_map>

#include "shared/text_catalogue.h"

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
    return TextCatalogue::fill(localized(key), values);
}

}  // namespace OptionsTexts
}  // namespace tolvane
