#pragma once

#include <string>

#include "shared/text_catalogue.h"

namespace tolvane {

// The extension's string catalogue for banner texts. Code names each text by its English key,
// under a note for translators.
namespace BannerTexts {

const TextCatalogue& catalogue();

std::string localized(const char* key);
// The text of `key` with its placeholder filled by `value`.
std::string format(const char* key, const std::string& value);
// The text of `key` with its two placeholders filled in order.
std::string format(const char* key, const std::string& first, const std::string& second);

}  // namespace BannerTexts
}  // namespace tolvane
