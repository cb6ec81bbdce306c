#include "platform/translation/apertium_catalogue.h"

#include <algorithm>

#include "platform/foundation/locale.h"

namespace tolvane {
namespace ApertiumCatalogue {

namespace {

// The language code of an identifier, only when it is two or three ASCII lowercase letters: the
// only shape the table uses.
std::optional<std::string> languageCode(const std::string& identifier) {
    auto code = Locale::language(identifier).languageCode;
    if (!code || code->size() < 2 || code->size() > 3) return std::nullopt;
    for (char c : *code) {
        if (c < 'a' || c > 'z') return std::nullopt;
    }
    return code;
}

}  // namespace

const std::vector<ApertiumPair>& pairs() {
    // Mode names as Debian 12's packages install them.
    static const std::vector<ApertiumPair> table = {
        {"es", "en", "spa-eng", "apertium-eng-spa"}, {"en", "es", "eng-spa", "apertium-eng-spa"},
        {"fr", "es", "fr-es", "apertium-fr-es"},     {"es", "fr", "es-fr", "apertium-fr-es"},
        {"es", "pt", "es-pt", "apertium-es-pt"},     {"pt", "es", "pt-es", "apertium-es-pt"},
        {"es", "it", "spa-ita", "apertium-spa-ita"}, {"it", "es", "ita-spa", "apertium-spa-ita"},
        {"en", "ca", "eng-cat", "apertium-eng-cat"}, {"ca", "en", "cat-eng", "apertium-eng-cat"},
        {"ru", "uk", "rus-ukr", "apertium-rus-ukr"}, {"uk", "ru", "ukr-rus", "apertium-rus-ukr"},
        {"sv", "da", "swe-dan", "apertium-swe-dan"}, {"da", "sv", "dan-swe", "apertium-swe-dan"},
    };
    return table;
}

std::optional<ApertiumPair> pair(const std::string& sourceIdentifier,
                                 const std::string& targetIdentifier) {
    auto source = languageCode(sourceIdentifier);
    auto target = languageCode(targetIdentifier);
    if (!source || !target) return std::nullopt;
    for (const auto& row : pairs()) {
        if (row.source == *source && row.target == *target) return row;
    }
    return std::nullopt;
}

std::vector<std::string> packages() {
    std::vector<std::string> names;
    for (const auto& row : pairs()) names.push_back(row.package);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool isKnownPackage(const std::string& package) {
    const auto names = packages();
    return std::binary_search(names.begin(), names.end(), package);
}

}  // namespace ApertiumCatalogue
}  // namespace tolvane
