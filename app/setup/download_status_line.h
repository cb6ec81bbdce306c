#pragma once

#include <string>
#include <vector>

#include "app/settings/language_downloads.h"

namespace tolvane {

// One line for the setup screens: each of `codes` by name with how far its download is
// ("Spanish ready · French waiting for you · German…"), joined by " · ".
std::string downloadStatusLine(const LanguageDownloads& downloads,
                               const std::vector<std::string>& codes);

}  // namespace tolvane
