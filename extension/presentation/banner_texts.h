#pragma once

#include <string>

#include "shared/text_catalogue.h"

namespace tolvane {

// The extension's string catalogue for banner texts. Keys are the English texts as the code
// writes them; the English entry differs from its key only where the key names another
// platform's vendor or computer, and there it tells a Linux user the truth.
namespace BannerTexts {

const TextCatalogue& catalogue();

std::string text(const char* key);
// The text of `key` with its placeholder filled by `value`.
std::string format(const char* key, const std::string& value);
// The text of `key` with its two placeholders filled in order.
std::string format(const char* key, const std::string& first, const std::string& second);

}  // namespace BannerTexts
}  // namespace tolvane
