#include "extension/presentation/banner_texts.h"

#include <string_view>
#include <unordered_map>

namespace tolvane::BannerTexts {

namespace {

// English entries that differ from their keys: the key names the other platform's vendor as the
// translator, and here the translation runs on Apertium.
const std::unordered_map<std::string_view, std::string_view>& english() {
    static const std::unordered_map<std::string_view, std::string_view> table = {
        {"%@ · Apple can't translate it", "%@ · Apertium can't translate it"},
    };
    return table;
}

}  // namespace

std::string text(const char* key) {
    const auto found = english().find(key);
    return found == english().end() ? std::string(key) : std::string(found->second);
}

std::string format(const char* key, const std::string& value) {
    std::string result = text(key);
    const auto at = result.find("%@");
    if (at != std::string::npos) result.replace(at, 2, value);
    return result;
}

}  // namespace tolvane::BannerTexts
