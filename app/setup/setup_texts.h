#pragma once

#include <string>
#include <vector>

namespace tolvane {

// The setup screens' string catalogue. Code names each text by its English key; the English
// catalogue gives the words a Linux user sees where a key names another platform's vendor or
// system.
namespace SetupTexts {

std::string localized(const std::string& key);

// localized(key) with each "%@" or "%lld" replaced by the next value in order; "%%" is a percent.
std::string format(const std::string& key, const std::vector<std::string>& values);

}  // namespace SetupTexts
}  // namespace tolvane
