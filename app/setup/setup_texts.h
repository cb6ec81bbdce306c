#pragma once

#include "shared/text_catalogue.h"

namespace tolvane {

// The setup screens' string catalogue. Code names each text by its English key; the English
// catalogue gives the words a Linux user sees where a key names another platform's vendor or
// system.
struct SetupTexts : CatalogueTexts<SetupTexts> {
    static const TextCatalogue& catalogue();
};

}  // namespace tolvane
