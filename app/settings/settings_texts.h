#pragma once

#include "shared/text_catalogue.h"

namespace tolvane {

// The settings window's string catalogue. Code names each text by its English key; the English
// catalogue gives the words a Linux user sees where a key names another platform's vendor,
// computer, keys or settings.
struct SettingsTexts : CatalogueTexts<SettingsTexts> {
    static const TextCatalogue& catalogue();
    // The text of `key` for `count` things, by the English plural rule: the key's singular form
    // for exactly one where the catalogue has one, else localized(key).
    static std::string plural(const std::string& key, long long count);
};

}  // namespace tolvane
