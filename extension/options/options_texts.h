#pragma once

#include "shared/text_catalogue.h"

namespace tolvane {

// The popup's string catalogue. Code names each text by its English key; the English catalogue
// gives the words a Linux user sees where a key names another platform's vendor or settings.
struct OptionsTexts : CatalogueTexts<OptionsTexts> {
    static const TextCatalogue& catalogue();
};

}  // namespace tolvane
