/*
 * Maps language identifiers between the detection and service forms through one alias table, read
 * in opposite directions by the two functions. An identifier without an alias keeps its base
 * language in one direction and its whole text in the other.
 */
#include "shared/language_codes.h"

#include <string_view>

#include "platform/foundation/locale.h"

namespace tolvane::LanguageCodes {

namespace {

// Languages whose two forms differ.
struct Alias {
    std::string_view detection;
    std::string_view service;
};
constexpr Alias kAliases[] = {{"no", "nb"}};

}  // namespace

std::string detectionForm(const std::string& identifier) {
    // An identifier in which no language code is found stands for itself, so the result is not
    // lost.
    const std::string base = Locale::language(identifier).languageCode.value_or(identifier);
    for (const Alias& alias : kAliases) {
        if (base == alias.service) return std::string(alias.detection);
    }
    return base;
}

std::string serviceForm(const std::string& identifier) {
    const auto code = Locale::language(identifier).languageCode;
    // The code's length is used below to cut the identifier, so the identifier must literally
    // begin with that code; if the parsed code is spelled differently, the text is returned
    // untouched.
    if (!code || identifier.compare(0, code->size(), *code) != 0) return identifier;
    for (const Alias& alias : kAliases) {
        // Only the language subtag changes: region and script stay as given.
        if (*code == alias.detection)
            return std::string(alias.service) + identifier.substr(code->size());
    }
    return identifier;
}

}  // namespace tolvane::LanguageCodes
