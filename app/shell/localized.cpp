/*
 * Looks up and formats the shell's texts through one shared catalogue and converts the results to
 * QString.
 */
#include "app/shell/localized.h"

namespace tolvane::Localized {

const TextCatalogue& catalogue() {
    // Built on the first call and then shared by later ones.
    static const TextCatalogue texts("Localized");
    return texts;
}

QString text(const char* key) {
    return QString::fromStdString(catalogue().localized(key));
}

QString format(const char* key, const std::vector<std::string>& values) {
    return QString::fromStdString(catalogue().format(key, values));
}

}  // namespace tolvane::Localized
