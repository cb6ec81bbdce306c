#pragma once

#include <string>

namespace tolvane::CatalogueTranslations {

// The translation of `key` in `context`, or an empty string when there is none. With an
// application object, from the translators it has at the time of the call (so a change of
// locale, or a translator installed later, shows at once); the first call installs the built-in
// ones (see install). Without one, from the English catalogue alone.
std::string lookup(const char* context, const std::string& key);

// Installs the built-in translations into the application: the English catalogue, which words
// the texts for this system and stands in for every locale without its own, and above it the
// catalogue of the user's locale (as QLocale reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG) when
// one is built in. Once per process; needs the application object.
void install();

}  // namespace tolvane::CatalogueTranslations
