#pragma once

#include <string>
#include <vector>

namespace tolvane {

// The popup's string catalogue. Code names each text by its English key; the English catalogue
// gives the words a Linux user sees where a key names another platform's vendor or settings.
namespace OptionsTexts {

// The catalogue's text for `key` (the key itself when the catalogue has no other words for it).
std::string localized(const std::string& key);

// localized(key) with each "%@" (or "%1$@", "%2$@") replaced by the next value in order and
// "%lld" by the next value too; a literal percent is written "%%".
std::string format(const std::string& key, const std::vector<std::string>& values);

}  // namespace OptionsTexts

}  // namespace tolvane
