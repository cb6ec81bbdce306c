/*
 * Turns a plan string such as "translate:Spanish" into the words of the banner, and answers the
 * other banner questions with fixed values. The plan is cut at its first colon into a kind and a
 * detail. The functions are inline so that several sources can include them.
 */
#pragma once

// Temporary: the banner rules land with their own files; this keeps the decode building until then.

#include <optional>
#include <string>

#include "platform/foundation/user_defaults.h"
#include "shared/translation_settings.h"

namespace tolvane {

enum class BannerHint { none, options, enableLanguage };

namespace BannerPolicy {
struct Input {
    std::string plan;
    bool translated = false;
    std::optional<std::string> language;
    bool hasOverride = false;
    TranslationSettings settings;
    BannerHint hint = BannerHint::none;
    bool optionsButtonVisible = false;
};
inline std::optional<std::string> bannerText(const Input& input) {
    if (!input.settings.enabled) return std::nullopt;
    auto colon = input.plan.find(':');
    // Without a colon, find() gives npos and substr() returns the whole plan as the kind.
    // "translate:Spanish" yields "Translated from Spanish" once translated; a bare "translate"
    // takes its detail from the language field.
    std::string kind = input.plan.substr(0, colon);
    std::string detail = colon == std::string::npos ? input.language.value_or("this language")
                                                    : input.plan.substr(colon + 1);
    if (kind == "translate")
        return (input.translated ? "Translated from " : "Couldn't translate from ") + detail;
    if (kind == "translating") return "Translating from " + detail + "\u2026";
    return std::nullopt;
}
inline std::string buttonTitle(const std::string&, bool) { return "Options"; }
inline bool isNeverLanguage(const std::string& plan) {
    return plan.substr(0, plan.find(':')) == "never_language";
}
}  // namespace BannerPolicy

namespace InEmailBanner {
inline std::optional<std::string> apply(const std::string&, const std::string&) {
    return std::nullopt;
}
}  // namespace InEmailBanner

namespace BannerHints {
inline bool shouldShowOptionsHint(const std::string&, bool, const std::string&, UserDefaults&) {
    return false;
}
}  // namespace BannerHints

}  // namespace tolvane
