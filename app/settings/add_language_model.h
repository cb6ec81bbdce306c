#pragma once

#include <set>
#include <string>
#include <vector>

namespace tolvane {

// The languages the add-language sheet offers for `query`: the languages offered into `base`
// (TranslationSettings::offeredLanguages) not in `existing`, whose name contains the
// query (any case) or whose code starts with the lower-cased query (not trimmed), sorted by name in
// the current locale, any case.
std::vector<std::string> addLanguageCandidates(const std::string& base,
                                               const std::set<std::string>& existing,
                                               const std::string& query);

// The two sentences about what the engine translates into `base` (how many languages, and the
// first that it does not) and the length limit.
struct TranslationLimits {
    std::string languages;
    std::string length;
};
TranslationLimits translationLimitsText(const std::string& base);

}  // namespace tolvane
