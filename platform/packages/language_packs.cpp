#include "platform/packages/language_packs.h"

#include <algorithm>

#include "platform/translation/apertium_catalogue.h"

namespace tolvane::LanguagePacks {

std::optional<std::string> packageFor(const std::string& source, const std::string& target) {
    auto row = ApertiumCatalogue::pair(source, target);
    if (!row) return std::nullopt;
    return row->package;
}

LanguageAvailability::Status status(const std::string& source, const std::string& target,
                                    std::shared_ptr<TranslationService> service) {
    return LanguageAvailability(std::nullopt, std::move(service)).status(source, target);
}

bool isInstalled(const std::string& source, const std::string& target,
                 std::shared_ptr<TranslationService> service) {
    return status(source, target, std::move(service)) == LanguageAvailability::Status::installed;
}

std::vector<std::string> supportedLanguages() {
    // A base language is one that something translates into: a language the table only
    // translates from would leave every list empty.
    std::vector<std::string> codes;
    for (const auto& row : ApertiumCatalogue::pairs()) {
        codes.push_back(row.source);
        codes.push_back(row.target);
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::erase_if(codes, [](const std::string& code) {
        return ApertiumCatalogue::sourcesReaching(code).empty();
    });
    return codes;
}

}  // namespace tolvane::LanguagePacks
