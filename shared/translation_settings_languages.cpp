// The language tables of the settings: which languages detection knows, which the translation
// service can translate, and the codes and names they go by.
#include "shared/translation_settings.h"

#include <vector>

#include "platform/foundation/locale.h"
#include "shared/language_codes.h"

namespace tolvane {
namespace {
using Strings = std::vector<std::string>;
using StringSet = std::unordered_set<std::string>;
}  // namespace

const std::vector<std::string>& TranslationSettings::defaultDetectLanguages() {
    static const Strings list = {"en", "es", "fr", "de", "it", "pt", "nl", "ru",
                                 "uk", "pl", "tr", "ar", "zh", "ja", "ko"};
    return list;
}

const std::unordered_set<std::string>& TranslationSettings::supportedTranslationLanguages() {
    static const StringSet set = {"ar", "da", "de", "en", "es", "fi", "fr", "he", "hi",
                                  "id", "it", "ja", "ko", "ms", "nb", "nl", "pl", "pt",
                                  "ru", "sv", "th", "tr", "uk", "vi", "zh"};
    return set;
}

const std::vector<std::string>& TranslationSettings::detectorLanguageLabels() {
    static const Strings labels = {
        "en",  "ru",  "de",  "fr",  "it",  "ja",  "es",  "ceb", "tr",  "pt",  "uk",  "eo",  "pl",
        "sv",  "nl",  "he",  "zh",  "hu",  "ar",  "ca",  "fi",  "cs",  "fa",  "sr",  "el",  "vi",
        "bg",  "ko",  "no",  "mk",  "ro",  "id",  "th",  "hy",  "da",  "ta",  "hi",  "hr",  "sh",
        "be",  "ka",  "te",  "kk",  "war", "lt",  "gl",  "sk",  "bn",  "eu",  "sl",  "kn",  "ml",
        "mr",  "et",  "az",  "ms",  "sq",  "la",  "bs",  "nn",  "ur",  "lv",  "my",  "tt",  "af",
        "oc",  "nds", "ky",  "ast", "tl",  "is",  "ia",  "si",  "gu",  "km",  "br",  "ba",  "uz",
        "bo",  "pa",  "vo",  "als", "ne",  "cy",  "jbo", "fy",  "mn",  "lb",  "ce",  "ug",  "tg",
        "sco", "sa",  "cv",  "jv",  "min", "io",  "or",  "as",  "new", "ga",  "mg",  "an",  "ckb",
        "sw",  "bar", "lmo", "yi",  "arz", "mhr", "azb", "sah", "pnb", "su",  "bpy", "pms", "ilo",
        "wuu", "ku",  "ps",  "ie",  "xmf", "yue", "gom", "li",  "mwl", "kw",  "sd",  "hsb", "scn",
        "gd",  "pam", "bh",  "mai", "vec", "mt",  "dv",  "wa",  "mzn", "am",  "qu",  "eml", "cbk",
        "tk",  "rm",  "os",  "vls", "yo",  "lo",  "lez", "so",  "myv", "diq", "mrj", "dsb", "frr",
        "ht",  "gn",  "bxr", "kv",  "sc",  "nah", "krc", "bcl", "nap", "gv",  "av",  "rue", "xal",
        "pfl", "dty", "hif", "co",  "lrc", "vep", "tyv"};
    return labels;
}

std::vector<std::string> TranslationSettings::translatableLanguages() {
    Strings result;
    for (const auto& label : detectorLanguageLabels()) {
        if (supportedTranslationLanguages().contains(LanguageCodes::serviceForm(label)))
            result.push_back(label);
    }
    return result;
}

std::vector<std::string> TranslationSettings::notYetTranslatableLanguages() {
    static const Strings candidates = {"ca", "cs", "el", "hu", "ro", "bg",
                                       "hr", "sk", "sr", "fa", "bn", "ta"};
    Strings result;
    for (const auto& code : candidates) {
        if (!supportedTranslationLanguages().contains(LanguageCodes::serviceForm(code)))
            result.push_back(code);
    }
    return result;
}

std::string TranslationSettings::normalizedLanguage(const std::string& code) {
    return LanguageCodes::detectionForm(code);
}

std::optional<std::string> TranslationSettings::translatableCode(const std::string& code) {
    std::string service = LanguageCodes::serviceForm(code);
    if (supportedTranslationLanguages().contains(service)) return service;
    return std::nullopt;
}

std::string TranslationSettings::displayName(const std::string& code) {
    return Locale::localizedName(code).value_or(code);
}

}  // namespace tolvane
