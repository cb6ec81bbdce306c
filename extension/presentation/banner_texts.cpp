/*
 * Serves banner texts by key from one shared catalogue, built on the first call and kept until the
 * program exits; both format overloads go through it too.
 */
#include "extension/presentation/banner_texts.h"

namespace tolvane::BannerTexts {

const TextCatalogue& catalogue() {
    static const TextCatalogue texts("BannerTexts");
    return texts;
}

std::string localized(const char* key) {
    return catalogue().localized(key);
}

std::string format(const char* key, const std::string& value) {
    return catalogue().format(key, {value});
}

std::string format(const char* key, const std::string& first, const std::string& second) {
    return catalogue().format(key, {first, second});
}

}  // namespace tolvane::BannerTexts
