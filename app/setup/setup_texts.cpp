#include "app/setup/setup_texts.h"

namespace tolvane {

const TextCatalogue& SetupTexts::catalogue() {
    static const TextCatalogue table({
        // The system's own name and version, as its os-release file gives them.
        {"macOS %lld", "%@"},
        {"Apple can't translate %@ into %@", "Apertium can't translate %@ into %@"},
    });
    return table;
}

}  // namespace tolvane
