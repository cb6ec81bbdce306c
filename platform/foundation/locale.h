#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// The user's locale (from LC_ALL, LC_MESSAGES or LANG; "en_US" when none says), and the language
// facts the system needs of an identifier, through ICU.
namespace Locale {

// The current locale's identifier in BCP 47 form, e.g. "sv-SE", "zh-Hant-TW".
std::string currentIdentifier();
// Replaces the current locale for this process (tests); an empty identifier goes back to the
// environment.
void setCurrentForTesting(const std::string& identifier);

struct Language {
    std::optional<std::string> languageCode;  // "zh" for "zh-Hant"; none when not a language
    std::optional<std::string> script;        // explicit, or the likely script ("zh-TW" -> "Hant")
    std::optional<std::string> region;
    std::string minimalIdentifier;  // likely subtags removed: "zh-Hant-TW" -> "zh-TW"
};

// The user's preferred languages, most preferred first, as BCP 47 identifiers: the entries of
// LANGUAGE (a colon-separated list, used as the C library uses it: not when the messages locale is
// C or POSIX), then the current locale's identifier; each once.
std::vector<std::string> preferredLanguages();

// The identifier with its likely subtags added: "und-ES" -> "es-Latn-ES", "zh-TW" ->
// "zh-Hant-TW". None when ICU cannot expand it.
std::optional<std::string> maximalIdentifier(const std::string& identifier);

// Parses a language identifier ("zh-Hant", "pt_BR", "nb"). Codes are not otherwise changed.
Language language(const std::string& identifier);
Language currentLanguage();

// The current locale's name for a language identifier ("Swedish" / "svenska"), or none when ICU
// has no name for it.
std::optional<std::string> localizedName(const std::string& identifier);

}  // namespace Locale
}  // namespace tolvane
