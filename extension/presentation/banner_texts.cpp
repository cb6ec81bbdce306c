#include "extension/presentation/banner_texts.h"

namespace tolvane::BannerTexts {

// The key names the other platform's vendor as the translator; here the translation runs on
// Apertium.
const TextCatalogue& catalogue() {
    static const TextCatalogue table({
        {"%@ · Apple can't translate it", "%@ · Apertium can't translate it"},
    });
    return table;
}

std::string text(const char* key) {
    return catalogue().localized(key);
}

std::string format(const char* key, const std::string& value) {
    return catalogue().format(key, {value});
}

std::string format(const char* key, const std::string& first, const std::string& second) {
    return catalogue().format(key, {first, second});
}

}  // namespace tolvane::BannerTexts
