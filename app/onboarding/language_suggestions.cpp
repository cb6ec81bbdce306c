/*
 * Gathers candidate languages in order of priority, region first, then preferred languages, then
 * keyboards, and filters them in one pass into a short list of codes. Everything about the
 * computer comes through the System interface, which RealSystem implements over the platform
 * layer, so suggest() itself holds no state.
 */
#include "app/onboarding/language_suggestions.h"

#include <algorithm>

#include "platform/foundation/locale.h"
#include "platform/inputsources/input_sources.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace LanguageSuggestions {

namespace {

class RealSystem final : public System {
  public:
    std::optional<std::string> region() const override { return Locale::currentLanguage().region; }
    std::vector<std::string> preferredLanguages() const override {
        return Locale::preferredLanguages();
    }
    std::vector<std::string> keyboardLanguages() const override {
        std::vector<std::string> languages;
        for (const InputSource& source : InputSources::enabled()) {
            if (source.category != InputSource::Category::keyboardLayout) continue;
            if (source.languages.empty()) continue;
            // Only the first language of a layout counts, and two layouts may add the same one;
            // suggest() drops the repeat.
            languages.push_back(source.languages.front());
        }
        return languages;
    }
    std::optional<std::string> maximalIdentifier(const std::string& identifier) const override {
        return Locale::maximalIdentifier(identifier);
    }
};

}  // namespace

const System& systemDefault() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const RealSystem system;
    return system;
}

std::vector<std::string> suggest(const std::string& base, const System& system) {
    const std::string normalizedBase = TranslationSettings::normalizedLanguage(base);

    std::vector<std::string> candidates;
    if (auto region = system.region(); region && !region->empty()) {
        if (auto expanded = system.maximalIdentifier("und-" + *region))
            candidates.push_back(*expanded);
    }
    const std::vector<std::string> preferred = system.preferredLanguages();
    // The min keeps the end iterator inside the vector when fewer than four languages are
    // preferred.
    candidates.insert(candidates.end(), preferred.begin(),
                      preferred.begin() + std::min(preferred.size(), preferredLanguagesConsidered));
    const std::vector<std::string> keyboards = system.keyboardLanguages();
    candidates.insert(candidates.end(), keyboards.begin(), keyboards.end());

    const std::vector<std::string> translatable = TranslationSettings::translatableLanguages(base);
    std::vector<std::string> result;
    for (const auto& candidate : candidates) {
        // Candidates come in priority order, so stopping at the limit drops the least important:
        // three hits from the region and preferred languages leave no place for a keyboard.
        if (result.size() >= maxSuggestions) break;
        // All comparisons below use the normalized code, so different identifiers that normalize
        // alike yield one suggestion, at the earlier one's position.
        const std::string code = TranslationSettings::normalizedLanguage(candidate);
        if (code == normalizedBase) continue;
        if (std::find(result.begin(), result.end(), code) != result.end()) continue;
        if (std::find(translatable.begin(), translatable.end(), code) == translatable.end())
            continue;
        result.push_back(code);
    }
    return result;
}

}  // namespace LanguageSuggestions
}  // namespace tolvane
