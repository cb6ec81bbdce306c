#include "extension/options/options_texts.h"

namespace tolvane {

// English words for keys that name another platform's vendor: the translation engine here is
// Apertium, and its settings live in Tolvane, not in the system's.
const TextCatalogue& OptionsTexts::catalogue() {
    static const TextCatalogue table({
        {"Looks like %@. Apple's translation can't translate it yet.",
         "Looks like %@. Apertium can't translate it yet."},
        {"Apple can't translate %@ into %@.", "Apertium can't translate %@ into %@."},
        {"Detected: %@, %lld% sure", "Detected: %@, %lld%% sure"},
        // The Option key of the other platform's keyboards is Alt here.
        {"Copy technical details about this email, for a support request. Option-click to view "
         "them.",
         "Copy technical details about this email, for a support request. Alt-click to view "
         "them."},
    });
    return table;
}

}  // namespace tolvane
