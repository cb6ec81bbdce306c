#pragma once

#include <string>

#include "platform/packages/language_pack_error.h"

namespace tolvane {

// What a user reads where a language's download ended without the language: cancelled, not
// authorized, failed with the package service's own reason, or no package service at all (then
// with the packages to install by hand).
std::string downloadEndText(const std::string& code, const LanguagePackError& error);

}  // namespace tolvane
