#pragma once

#include "shared/text_catalogue.h"

namespace tolvane {

// The settings window's string catalogue. Code names each text by its English key; the English
// catalogue gives the words a Linux user sees where a key names another platform's vendor,
// computer, keys or settings.
struct SettingsTexts : CatalogueTexts<SettingsTexts> {
    static const TextCatalogue& catalogue();
};

}  // namespace tolvane
