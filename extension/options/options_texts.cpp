/*
 * Builds the popup's text catalogue on first call and shares it afterwards.
 */
#include "extension/options/options_texts.h"

namespace tolvane {

const TextCatalogue& OptionsTexts::catalogue() {
    static const TextCatalogue texts("OptionsTexts");
    return texts;
}

}  // namespace tolvane
