#pragma once

#include "shared/text_catalogue.h"

namespace tolvane {

// The string catalogue of the records both deliverables share: the language modes' titles and
// the distribution channels' names. Code names each text by its English key, under a note for
// translators.
struct SharedTexts : CatalogueTexts<SharedTexts> {
    static const TextCatalogue& catalogue();
};

}  // namespace tolvane
