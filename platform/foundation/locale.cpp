/*
 * Answers language questions by turning identifiers into ICU locales and back into BCP 47 tags.
 * The current locale comes from a process-wide override when one is set, otherwise from the
 * environment, whose POSIX names pass through identifierFromPosix(). The override is read and
 * written under one mutex, held just for that access. ICU failures never leave as errors: callers
 * get none, a fallback locale or the identifier they passed in.
 */
#include "platform/foundation/locale.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <mutex>

namespace tolvane::Locale {

namespace {

std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& overrideIdentifier() {
    // Allocated once and not freed, so code that runs during process exit can still read it.
    // Access needs overrideMutex(); an empty string means no override.
    static auto* identifier = new std::string();
    return *identifier;
}

// An ICU locale for a BCP 47 tag or a POSIX-style name ("pt_BR").
icu::Locale icuLocale(const std::string& identifier) {
    std::string tag = identifier;
    for (char& c : tag) {
        if (c == '_') c = '-';
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_SUCCESS(status) && !locale.isBogus()) return locale;
    return icu::Locale("");
}

std::string languageTag(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::string tag = locale.toLanguageTag<std::string>(status);
    return U_SUCCESS(status) ? tag : std::string();
}

// Two to eight ASCII letters, the length BCP 47 allows for a language. The ranges are spelled out
// so that the C locale cannot change what counts as a letter.
bool isLanguageSubtag(const std::string& code) {
    if (code.size() < 2 || code.size() > 8) return false;
    for (char c : code) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

// "sv_SE.UTF-8" -> "sv-SE"; "sr_RS@latin" -> "sr-Latn-RS"; "C", "POSIX" and "" -> none.
std::optional<std::string> identifierFromPosix(const std::string& value) {
    std::string name = value;
    std::string modifier;
    // The modifier stands last in a POSIX name, after the codeset, so it is taken off before the
    // cut at the dot would discard it. "sr_RS.UTF-8@latin" leaves "latin" and "sr_RS.UTF-8", then
    // "sr_RS", and ends as "sr-Latn-RS".
    if (auto at = name.find('@'); at != std::string::npos) {
        modifier = name.substr(at + 1);
        name.erase(at);
    }
    if (auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    // Tested after the cuts, so that "C.UTF-8" counts as "C" too.
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    std::string language = name;
    std::string region;
    if (auto underscore = name.find('_'); underscore != std::string::npos) {
        language = name.substr(0, underscore);
        region = name.substr(underscore + 1);
    }
    if (!isLanguageSubtag(language)) return std::nullopt;
    std::string tag = language;
    // BCP 47 wants the script between language and region, so it is appended first. Modifiers
    // other than these two are dropped.
    if (modifier == "latin") tag += "-Latn";
    if (modifier == "cyrillic") tag += "-Cyrl";
    if (!region.empty()) tag += "-" + region;
    std::string canonical = languageTag(icuLocale(tag));
    if (canonical.empty() || canonical == "und") return std::nullopt;
    return canonical;
}

}  // namespace

std::string currentIdentifier() {
    {
        std::lock_guard lock(overrideMutex());
        // The override is returned as it was given, without being brought into canonical form.
        if (!overrideIdentifier().empty()) return overrideIdentifier();
    }
    // The first of these that is set decides, as for the C library's messages.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        // A variable that is set but names no language still ends the search: LC_ALL=C with
        // LANG=sv_SE gives "en-US", not "sv-SE".
        return identifierFromPosix(value).value_or("en-US");
    }
    return "en-US";
}

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> result;
    // Keeps the first occurrence, so a repeated language holds its most preferred place.
    auto add = [&result](const std::string& identifier) {
        for (const auto& known : result) {
            if (known == identifier) return;
        }
        result.push_back(identifier);
    };
    bool overridden = false;
    {
        // The lock must be released before currentIdentifier() is called below, since that takes
        // the same mutex and std::mutex cannot be locked twice by one thread.
        std::lock_guard lock(overrideMutex());
        overridden = !overrideIdentifier().empty();
    }
    // The C library ignores LANGUAGE while the messages locale is C or POSIX (or not set).
    bool messagesLocaleIsC = true;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        messagesLocaleIsC = !identifierFromPosix(value).has_value();
        break;
    }
    const char* list = std::getenv("LANGUAGE");
    // With an override the environment's messages locale no longer matters, so LANGUAGE is used
    // even when that locale is C.
    if (list != nullptr && (overridden || !messagesLocaleIsC)) {
        std::string entries = list;
        size_t start = 0;
        // For "sv:de" the entries are 0 to 2 and 3 to 5; then start becomes 6, past the size of 5,
        // and the loop ends. Empty entries are dropped by identifierFromPosix().
        while (start <= entries.size()) {
            size_t end = entries.find(':', start);
            if (end == std::string::npos) end = entries.size();
            if (auto identifier = identifierFromPosix(entries.substr(start, end - start))) {
                add(*identifier);
            }
            start = end + 1;
        }
    }
    // Added last and unconditionally, so the result has at least one entry.
    add(currentIdentifier());
    return result;
}

std::optional<std::string> maximalIdentifier(const std::string& identifier) {
    std::string tag = identifier;
    for (char& c : tag) {
        if (c == '_') c = '-';
    }
    UErrorCode status = U_ZERO_ERROR;
    // Calls ICU directly instead of icuLocale(), whose fallback would hide that the tag was
    // rejected.
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (identifier.empty() || U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    locale.addLikelySubtags(status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string maximal = languageTag(locale);
    // A tag that still starts with "und" has no language even after expansion.
    if (maximal.empty() || maximal == "und" || maximal.rfind("und-", 0) == 0) return std::nullopt;
    return maximal;
}

void setCurrentForTesting(const std::string& identifier) {
    std::lock_guard lock(overrideMutex());
    overrideIdentifier() = identifier;
}

Language language(const std::string& identifier) {
    Language result;
    // Set first, so the early return and a failed minimization both leave the caller's own
    // identifier here.
    result.minimalIdentifier = identifier;
    icu::Locale locale = icuLocale(identifier);
    std::string code = locale.getLanguage();
    if (!isLanguageSubtag(code)) return result;
    result.languageCode = code;
    if (locale.getScript()[0] != '\0') {
        result.script = locale.getScript();
    } else {
        // Expansion changes the locale in place, so it works on a copy. Otherwise "zh-Hant" would
        // also report a likely region that the identifier never stated.
        icu::Locale likely = locale;
        UErrorCode status = U_ZERO_ERROR;
        likely.addLikelySubtags(status);
        if (U_SUCCESS(status) && likely.getScript()[0] != '\0') result.script = likely.getScript();
    }
    if (locale.getCountry()[0] != '\0') result.region = locale.getCountry();
    icu::Locale minimal = locale;
    UErrorCode status = U_ZERO_ERROR;
    minimal.minimizeSubtags(status);
    if (U_SUCCESS(status)) {
        std::string tag = languageTag(minimal);
        if (!tag.empty() && tag != "und") result.minimalIdentifier = tag;
    }
    return result;
}

Language currentLanguage() {
    return language(currentIdentifier());
}

std::optional<std::string> localizedName(const std::string& identifier) {
    icu::Locale locale = icuLocale(identifier);
    std::string code = locale.getLanguage();
    if (!isLanguageSubtag(code)) return std::nullopt;
    icu::Locale display = icuLocale(currentIdentifier());
    icu::UnicodeString languageName;
    // The language name is checked on its own, because the full display name may also carry script
    // and region text and would not show that the language itself is unknown.
    locale.getDisplayLanguage(display, languageName);
    std::string languageText;
    languageName.toUTF8String(languageText);
    // ICU answers with the code itself when it has no name for the language.
    if (languageText.empty() || languageText == code) return std::nullopt;
    icu::UnicodeString name;
    locale.getDisplayName(display, name);
    std::string text;
    name.toUTF8String(text);
    return text;
}

}  // namespace tolvane::Locale
