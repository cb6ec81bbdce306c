#pragma once

#include <string>
#include <vector>

namespace tolvane {

// The settings window's string catalogue. Code names each text by its English key; the English
// catalogue gives the words a Linux user sees where a key names another platform's vendor,
// computer, keys or settings.
namespace SettingsTexts {

// The catalogue's text for `key` (the key itself when the catalogue has no other words for it).
std::string localized(const std::string& key);

// localized(key) with each "%@" or "%lld" replaced by the next value in order; "%%" is a percent.
std::string format(const std::string& key, const std::vector<std::string>& values);

}  // namespace SettingsTexts
}  // namespace tolvane
