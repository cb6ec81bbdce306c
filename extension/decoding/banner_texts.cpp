/*
 * Uses each key as its own text, and puts the value in place of the first "%@", if present.
 */
#include "extension/decoding/banner_texts.h"

namespace tolvane::BannerTexts {
std::string text(const char* key) { return key; }
std::string format(const char* key, const std::string& value) {
    std::string result = text(key);
    auto at = result.find("%@");
    if (at != std::string::npos) result.replace(at, 2, value);
    return result;
}
}  // namespace tolvane::BannerTexts
