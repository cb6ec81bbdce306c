// The language tables of the settings: which languages detection knows, which the translation
// service can translate into a base language (directly or through one other language), and the
// codes and names they go by.
#include "shared/translation_settings.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/locale.h"
#include "platform/translation/translation_service.h"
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

std::unordered_set<std::string> TranslationSettings::supportedTranslationLanguages(
    const std::string& base) {
    // What the translation service can bring into the base, directly or through one other
    // language; whether its packs are installed yet is the availability's business, not the
    // lists'.
    const std::string target = LanguageCodes::serviceForm(normalizedLanguage(base));
    const Strings sources = TranslationService::shared()->sourcesReaching(target);
    StringSet set(sources.begin(), sources.end());
    if (!sources.empty()) set.insert(target);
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

std::vector<std::string> TranslationSettings::translatableLanguages(const std::string& base) {
    const StringSet supported = supportedTranslationLanguages(base);
    Strings result;
    for (const auto& label : detectorLanguageLabels()) {
        if (supported.contains(LanguageCodes::serviceForm(label))) result.push_back(label);
    }
    return result;
}

std::vector<std::string> TranslationSettings::notYetTranslatableLanguages(const std::string& base) {
    // In the detector's order, which is that of how often a language is met: the first are the
    // ones a user is most likely to miss.
    const StringSet supported = supportedTranslationLanguages(base);
    const std::string own = normalizedLanguage(base);
    Strings result;
    for (const auto& label : detectorLanguageLabels()) {
        if (label != own && !supported.contains(LanguageCodes::serviceForm(label)))
            result.push_back(label);
    }
    return result;
}

bool TranslationSettings::isUmbrellaLanguage(const std::string& code) {
    // "sh" is how the detector names Serbo-Croatian as a whole; nobody looks for it by that name
    // beside Bosnian, Croatian and Serbian, which the engine reads and writes the same way.
    return code == "sh";
}

std::vector<std::string> TranslationSettings::offeredLanguages(const std::string& base) {
    const std::string own = normalizedLanguage(base);
    Strings result;
    for (const auto& label : translatableLanguages(base)) {
        if (label != own && !isUmbrellaLanguage(label)) result.push_back(label);
    }
    return result;
}

long long TranslationSettings::translatableLanguageCount(const std::string& base) {
    // The number a user can count in the lists.
    return static_cast<long long>(offeredLanguages(base).size());
}

std::unordered_set<std::string> TranslationSettings::knownLanguages() {
    // Detection is wider than translation: a record keeps every language detection can name, so
    // that a choice made for one base survives a change to another, and mail in a language that
    // cannot be translated is still told apart.
    StringSet known(detectorLanguageLabels().begin(), detectorLanguageLabels().end());
    known.insert(defaultDetectLanguages().begin(), defaultDetectLanguages().end());
    return known;
}

std::string TranslationSettings::normalizedLanguage(const std::string& code) {
    return LanguageCodes::detectionForm(code);
}

std::optional<std::string> TranslationSettings::translatableCode(const std::string& code) {
    // A language the translation service knows at all; whether it reaches a given base language
    // is the availability's answer (unsupported when there is no route).
    std::string service = LanguageCodes::serviceForm(code);
    const Strings known = TranslationService::shared()->languages();
    if (std::binary_search(known.begin(), known.end(), service)) return service;
    return std::nullopt;
}

std::optional<std::string> TranslationSettings::translatableInto(const std::string& code,
                                                                 const std::string& base) {
    std::optional<std::string> service = translatableCode(code);
    if (!service) return std::nullopt;
    const std::string target = LanguageCodes::serviceForm(normalizedLanguage(base));
    const Strings sources = TranslationService::shared()->sourcesReaching(target);
    if (!std::binary_search(sources.begin(), sources.end(), *service)) return std::nullopt;
    return service;
}

std::string TranslationSettings::displayName(const std::string& code) {
    return Locale::localizedName(code).value_or(code);
}

}  // namespace tolvane
