// The tests see the texts as the programs show them: through the lookup the programs install,
// over the built-in catalogues.
#include "platform/appkit/catalogue_translations.h"
#include "shared/text_catalogue.h"

namespace {

const bool lookupInstalled = [] {
    tolvane::TextCatalogue::setLookup(&tolvane::CatalogueTranslations::lookup);
    return true;
}();

}  // namespace
