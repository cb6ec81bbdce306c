/*
 * Builds the catalogue once, on the first call; every caller shares it.
 */
#include "app/setup/setup_texts.h"

namespace tolvane {

const TextCatalogue& SetupTexts::catalogue() {
    static const TextCatalogue texts("SetupTexts");
    return texts;
}

}  // namespace tolvane
