/*
 * Builds the shared catalogue once, on the first call, thread-safely.
 */
#include "shared/shared_texts.h"

namespace tolvane {

const TextCatalogue& SharedTexts::catalogue() {
    static const TextCatalogue texts("SharedTexts");
    return texts;
}

}  // namespace tolvane
