/*
 * Turns the user's translation record into JSON bytes under one defaults key and back, keeping its
 * language lists consistent. Reading decodes the bytes and passes them through normalized(), or
 * falls back to the default record. Writing goes through update(), which decodes the value stored
 * at that moment, lets the caller's transform change it, normalises it, raises the version and
 * encodes it, and posts the notification after the write has succeeded. setMode() edits the lists
 * without normalising them, so its result is put in order when the record is next stored.
 */
#include "shared/translation_settings.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/foundation/enum_table.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notify.h"
#include "shared/json_encoding.h"
#include "shared/language_codes.h"
#include "shared/shared_texts.h"

namespace tolvane {
namespace {

using Strings = std::vector<std::string>;
using StringSet = std::unordered_set<std::string>;

bool contains(const Strings& list, const std::string& code) {
    for (const auto& entry : list)
        if (entry == code) return true;
    return false;
}

// Takes out every occurrence, so a list that still holds repeats, as one not yet normalised may,
// does not keep a second copy.
void removeAll(Strings& list, const std::string& code) {
    std::erase(list, code);
}

// Entries of `source` that pass `keep`, each at its first occurrence.
template <typename Keep>
Strings filterUnique(const Strings& source, Keep keep) {
    Strings result;
    StringSet seen;
    for (const auto& code : source) {
        // A code that `keep` refuses is not remembered. With {"de", "fr", "de"} and a `keep` that
        // refuses "fr", the result is {"de"}.
        if (!keep(code) || seen.contains(code)) continue;
        seen.insert(code);
        result.push_back(code);
    }
    return result;
}

nlohmann::json stringArray(const Strings& list) {
    return nlohmann::json(list);
}

// One item that is not a string makes the whole list unreadable instead of being dropped. An empty
// array is a valid empty list. A missing key and a mistyped one both give none, so a caller that
// treats them differently has to look at the key itself.
std::optional<Strings> readStringArray(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return std::nullopt;
    Strings result;
    for (const auto& item : *it) {
        if (!item.is_string()) return std::nullopt;
        result.push_back(item.get<std::string>());
    }
    return result;
}

}  // namespace

std::shared_ptr<UserDefaults> TranslationSettings::sharedDefaults() {
    if (auto suite = UserDefaults::suite(appGroup)) return suite;
    return UserDefaults::standard();
}

// Only Chinese in the Hant script keeps its script; for other languages just the language code is
// used. A missing code and an empty one both become "en".
std::string TranslationSettings::defaultBaseLanguage() {
    auto language = Locale::currentLanguage();
    std::string code = language.languageCode.value_or("en");
    if (code.empty()) code = "en";
    if (code == "zh" && language.script == "Hant") return "zh-Hant";
    return code;
}

TranslationSettings TranslationSettings::defaultValue() {
    TranslationSettings settings;
    settings.enabled = true;
    settings.baseLanguage = defaultBaseLanguage();
    settings.detectLanguages = defaultDetectLanguages();
    // The base is stored as chosen, while the detection list is searched and extended with its
    // detection form, as normalized() does too. Inserting the raw code could leave the list
    // without the form that the other methods compare with.
    std::string base = normalizedLanguage(settings.baseLanguage);
    if (!contains(settings.detectLanguages, base))
        settings.detectLanguages.insert(settings.detectLanguages.begin(), base);
    settings.translateLanguages = {};
    // Present but empty, as normalized() leaves both optional lists. A missing list and an empty
    // one are unequal under operator==, so mixing them would make equal settings compare as
    // different.
    settings.onRequestLanguages = Strings{};
    settings.neverLanguages = Strings{};
    settings.alwaysShowBanner = false;
    settings.version = 1;
    return settings;
}

TranslationSettings TranslationSettings::normalized() const {
    // Every language the user chose keeps its place and its mode whatever the base is now: one
    // that does not reach this base (or is the base) is simply not translated, and is back as it
    // was when the base changes back. Only what detection cannot name, and repeats, go.
    const std::string base = normalizedLanguage(baseLanguage);
    const StringSet known = knownLanguages();

    // The base passes even when the known languages do not name it, so a record cannot lose its
    // own base from detection.
    Strings detect = filterUnique(detectLanguages, [&](const std::string& code) {
        return code == base || known.contains(code);
    });
    // A base that is already listed keeps its place; only an absent one is put first.
    if (!contains(detect, base)) detect.insert(detect.begin(), base);
    const StringSet detectSet(detect.begin(), detect.end());

    // The three mode lists are filtered in order of precedence, each leaving out what an earlier
    // one took. If "fr" is in all three it stays automatic only; if "it" is in the never and
    // on-request lists it stays never. A language that is not detected loses its mode altogether,
    // so the detection list has to be settled before this.
    Strings translate = filterUnique(
        translateLanguages, [&](const std::string& code) { return detectSet.contains(code); });
    const StringSet translateSet(translate.begin(), translate.end());

    Strings never = filterUnique(neverLanguages.value_or(Strings{}), [&](const std::string& code) {
        return detectSet.contains(code) && !translateSet.contains(code);
    });
    const StringSet neverSet(never.begin(), never.end());

    Strings onRequest =
        filterUnique(onRequestLanguages.value_or(Strings{}), [&](const std::string& code) {
            return detectSet.contains(code) && !translateSet.contains(code) &&
                   !neverSet.contains(code);
        });

    // Starting from a copy carries over the switches, the base as chosen and the version. The
    // version is not raised here because load() normalises as well, and reading must not make a
    // record look newer.
    TranslationSettings result = *this;
    result.detectLanguages = std::move(detect);
    result.translateLanguages = std::move(translate);
    result.neverLanguages = std::move(never);
    result.onRequestLanguages = std::move(onRequest);
    return result;
}

std::optional<std::string> TranslationSettings::toJSON() const {
    nlohmann::json object = {
        {"enabled", enabled},
        {"baseLanguage", baseLanguage},
        {"detectLanguages", stringArray(detectLanguages)},
        {"translateLanguages", stringArray(translateLanguages)},
        {"alwaysShowBanner", alwaysShowBanner},
        {"version", version},
    };
    // A missing list is left out and an empty one is written as an empty array, so fromJSON()
    // gives back the same distinction.
    if (onRequestLanguages) object["onRequestLanguages"] = stringArray(*onRequestLanguages);
    if (neverLanguages) object["neverLanguages"] = stringArray(*neverLanguages);
    return encodeCompactJSON(object);
}

// Reading is all or nothing: one required key that is missing or has the wrong type gives none,
// and decodeStored() then uses the defaults for the whole record. Keys that are not known here are
// ignored, and as toJSON() writes only the fields, they are gone after the next save.
std::optional<TranslationSettings> TranslationSettings::fromJSON(const std::string& json) {
    auto parsed = decodeJSON(json);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto& object = *parsed;

    auto enabled = object.find("enabled");
    auto base = object.find("baseLanguage");
    auto banner = object.find("alwaysShowBanner");
    auto version = object.find("version");
    auto detect = readStringArray(object, "detectLanguages");
    auto translate = readStringArray(object, "translateLanguages");
    if (enabled == object.end() || !enabled->is_boolean()) return std::nullopt;
    if (base == object.end() || !base->is_string()) return std::nullopt;
    if (banner == object.end() || !banner->is_boolean()) return std::nullopt;
    // Checked before get<int64_t>(), which would otherwise quietly turn a number such as 1.5 into
    // 1.
    if (version == object.end() || !isInt64(*version)) return std::nullopt;
    if (!detect || !translate) return std::nullopt;

    TranslationSettings settings;
    settings.enabled = enabled->get<bool>();
    settings.baseLanguage = base->get<std::string>();
    settings.detectLanguages = std::move(*detect);
    settings.translateLanguages = std::move(*translate);
    settings.alwaysShowBanner = banner->get<bool>();
    settings.version = version->get<int64_t>();
    // The two optional lists may be missing; present but mistyped makes the record unreadable.
    for (auto [key, field] : {std::pair{"onRequestLanguages", &settings.onRequestLanguages},
                              std::pair{"neverLanguages", &settings.neverLanguages}}) {
        // The key is looked up here first because readStringArray() answers none both for a
        // missing list, which is allowed, and for a mistyped one, which is not. A JSON null counts
        // as missing.
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            *field = std::nullopt;
            continue;
        }
        auto list = readStringArray(object, key);
        if (!list) return std::nullopt;
        *field = std::move(*list);
    }
    return settings;
}

namespace {

// The record a stored value holds, normalised; the default record when it holds none.
TranslationSettings decodeStored(const std::optional<PropertyValue>& value) {
    const Data* data = value ? value->get<Data>() : nullptr;
    if (data) {
        if (auto settings = TranslationSettings::fromJSON(std::string(data->begin(), data->end())))
            return settings->normalized();
    }
    return TranslationSettings::defaultValue();
}

// A version at the top of its range stays there rather than wrapping to a negative number,
// which readers would take for an older record.
int64_t raised(int64_t version) {
    return version < INT64_MAX ? version + 1 : version;
}

}  // namespace

// Repairs and defaults exist only in the returned value; nothing is written back until a record is
// stored.
TranslationSettings TranslationSettings::load(const UserDefaults& defaults) {
    return decodeStored(defaults.object(defaultsKey));
}

TranslationSettings TranslationSettings::save(const TranslationSettings& settings,
                                              UserDefaults& defaults, const Poster& post) {
    if (auto stored = trySave(settings, defaults, post)) return *stored;
    // The write failed, so this copy exists only in memory and no notification was posted. Its
    // version counts from the given record alone: a given version of 4 comes back as 5. The caller
    // cannot tell this result from a stored one.
    TranslationSettings stored = settings.normalized();
    stored.version = raised(stored.version);
    return stored;
}

std::optional<TranslationSettings> TranslationSettings::trySave(const TranslationSettings& settings,
                                                                UserDefaults& defaults,
                                                                const Poster& post) {
    // The whole record is replaced, including fields that another process changed since `settings`
    // was loaded. To change a single field and keep the rest as stored, call update() with a
    // transform that touches only that field.
    auto stored = update(
        defaults, [&](TranslationSettings& record) { record = settings; }, post);
    if (!stored) return std::nullopt;
    return *stored;
}

Result<TranslationSettings> TranslationSettings::update(
    UserDefaults& defaults, const std::function<void(TranslationSettings&)>& transform,
    const Poster& post) {
    std::optional<TranslationSettings> stored;
    const Status reached =
        defaults.tryUpdate(defaultsKey, [&](const std::optional<PropertyValue>& current) {
            // Decoded from the value handed to the callback, not from an earlier load(), so the
            // transform works on what is stored at the time of the write.
            const TranslationSettings before = decodeStored(current);
            // `before` stays untouched because its version is needed after the transform. With 7
            // stored and a transform that brings in a record of version 4, the new version is 8.
            TranslationSettings after = before;
            transform(after);
            TranslationSettings next = after.normalized();
            // Above every version stored so far, so no two records ever share one.
            next.version = raised(std::max(before.version, after.version));
            auto json = next.toJSON();
            // `stored` stays empty on this path, which is how the code after tryUpdate()
            // recognises a record that could not be encoded.
            if (!json) return std::optional<PropertyValue>();
            stored = next;
            return std::optional<PropertyValue>(Data(json->begin(), json->end()));
        });
    // Nothing changed for other processes when the record did not reach the file.
    if (!reached.ok()) return reached;
    if (!stored) return Status::error(EINVAL, "The settings have no JSON form");
    // Posted once the write has finished, so a process that reloads on hearing it finds the new
    // record. The poster's answer is not looked at: the record is stored either way.
    post(changedNotification);
    return *stored;
}

// Automatic is tested before never, the same precedence as in normalized(). Anything else counts
// as on request, even a code in no list or one that is not detected. The code is compared as
// given, so pass it in the form the lists use.
TranslationSettings::LanguageMode TranslationSettings::mode(const std::string& code) const {
    if (contains(translateLanguages, code)) return LanguageMode::automatic;
    if (neverLanguages && contains(*neverLanguages, code)) return LanguageMode::never;
    return LanguageMode::onRequest;
}

// Takes the code out of all three mode lists before adding it to one, which keeps it in a single
// mode. With "de" and "fr" automatic, setting "de" to never leaves {"fr"} automatic and {"de"}
// never. Setting the mode it already has moves it to the end of that list.
void TranslationSettings::setMode(LanguageMode newMode, const std::string& code) {
    // normalized() drops the mode of a language that is not detected, so without this the choice
    // would be lost on saving.
    if (!contains(detectLanguages, code)) detectLanguages.push_back(code);
    // Both optional lists must exist before they are dereferenced below.
    if (!neverLanguages) neverLanguages = Strings{};
    if (!onRequestLanguages) onRequestLanguages = Strings{};
    removeAll(translateLanguages, code);
    removeAll(*neverLanguages, code);
    removeAll(*onRequestLanguages, code);
    switch (newMode) {
        case LanguageMode::automatic:
            translateLanguages.push_back(code);
            break;
        case LanguageMode::onRequest:
            onRequestLanguages->push_back(code);
            break;
        case LanguageMode::never:
            neverLanguages->push_back(code);
            break;
    }
}

std::vector<std::string> TranslationSettings::activeLanguages() const {
    // The base keeps its mode in the record for when it is no longer the base, but its own mail is
    // never translated.
    const std::string base = normalizedLanguage(baseLanguage);
    Strings result;
    const Strings noList;
    // Following the detection list gives the result its order, whatever the order of the mode
    // lists. Unlike mode(), this needs the code to be in the automatic or on-request list; a
    // detected language in no list is left out.
    for (const auto& code : detectLanguages) {
        if (code == base) continue;
        if (contains(translateLanguages, code) ||
            contains(onRequestLanguages.value_or(noList), code))
            result.push_back(code);
    }
    return result;
}

namespace LanguageModes {

namespace {

using Mode = TranslationSettings::LanguageMode;
constexpr auto modeWords = makeEnumTable<Mode>({
    {Mode::automatic, "automatic"},
    {Mode::onRequest, "onRequest"},
    {Mode::never, "never"},
});

}  // namespace

// The fallback word is the mode that mode() answers for a language in no list.
const char* rawValue(TranslationSettings::LanguageMode mode) {
    return modeWords.textOr(mode, "onRequest");
}

std::optional<TranslationSettings::LanguageMode> fromRawValue(const std::string& raw) {
    return modeWords.value(raw);
}

std::string title(TranslationSettings::LanguageMode mode) {
    switch (mode) {
        case TranslationSettings::LanguageMode::automatic:
            //: Language mode: emails in this language are translated automatically
            return SharedTexts::localized("Always translate");
        case TranslationSettings::LanguageMode::onRequest:
            //: Language mode: emails stay as written, with a Translate button
            return SharedTexts::localized("When I ask");
        case TranslationSettings::LanguageMode::never:
            //: Language mode: emails stay as written, no banner
            return SharedTexts::localized("Never translate");
    }
    // Reached only by a value outside the three enumerators, such as one cast from an integer. The
    // call ends after one step, because the on-request case returns from the switch.
    return title(TranslationSettings::LanguageMode::onRequest);
}

}  // namespace LanguageModes
}  // namespace tolvane
