#pragma once

#include <set>
#include <string>
#include <vector>

namespace tolvane {

// The languages the add-language sheet offers for `query`: the translatable languages not in
// `existing`, whose name contains the query (any case) or whose code starts with the lower-cased
// query (not trimmed), sorted by name in the current locale, any case.
std::vector<std::string> addLanguageCandidates(const std::set<std::string>& existing,
                                               const std::string& query);

// The two sentences about what the engine translates and the length limit.
struct TranslationLimits {
    std::string languages;
    std::string length;
};
TranslationLimits translationLimitsText();

}  // namespace tolvane
