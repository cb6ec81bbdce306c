#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/foundation/notify.h"
#include "platform/foundation/result.h"
#include "platform/foundation/user_defaults.h"

namespace tolvane {

// The user's translation configuration, shared by both deliverables through the shared
// user-defaults suite as compact JSON. A plain value: copied, compared by value.
struct TranslationSettings {
    enum class LanguageMode { automatic, onRequest, never };

    bool enabled = true;
    std::string baseLanguage;  // stored as chosen, e.g. "zh-Hant"
    std::vector<std::string> detectLanguages;
    std::vector<std::string> translateLanguages;
    std::optional<std::vector<std::string>> onRequestLanguages;
    std::optional<std::vector<std::string>> neverLanguages;
    bool alwaysShowBanner = false;
    int64_t version = 1;

    bool operator==(const TranslationSettings&) const = default;

    static constexpr const char* appGroup = "Q7R2ZK5T9W.app.tolvane.mac";
    static constexpr const char* defaultsKey = "TolvaneTranslation.Settings";
    static constexpr const char* changedNotification =
        "Q7R2ZK5T9W.app.tolvane.mac.settings-changed";
    static constexpr int maxCharacters = 20000;

    // The store of every shared key: the app-group suite, else the deliverable's standard
    // defaults. Opened afresh on each call (cheap: the file is parsed only when it changed).
    static std::shared_ptr<UserDefaults> sharedDefaults();

    static TranslationSettings load(const UserDefaults& defaults);
    // Posts a system-wide notification by name (Notify::post unless a caller gives another).
    using Poster = std::function<bool(const std::string& name)>;

    // Changes the stored record: under the suite's lock, reads the record stored now (the
    // default when none), applies `transform` to it, and stores the normalised result with a
    // version one above both the stored one and the transformed one, so a change made meanwhile
    // by another process is never lost and no two records share a version. Posts the change
    // notification and returns the record as stored; when it did not reach the file, why not
    // (as UserDefaults::tryUpdate tells it), and then nothing is posted. `transform` is called
    // once.
    static Result<TranslationSettings> update(
        UserDefaults& defaults, const std::function<void(TranslationSettings&)>& transform,
        const Poster& post = Notify::post);
    // Stores a normalised copy of `settings` in place of the stored record (an update whose
    // transform replaces the record): the version one above both the given and the stored one.
    // Returns the record as stored, or the one that would have been when it could not be written.
    static TranslationSettings save(const TranslationSettings& settings, UserDefaults& defaults,
                                    const Poster& post = Notify::post);
    // As save(), for callers that must tell the user when a change was lost: none when the record
    // did not reach the file, and then nothing is posted.
    static std::optional<TranslationSettings> trySave(const TranslationSettings& settings,
                                                      UserDefaults& defaults,
                                                      const Poster& post = Notify::post);

    // The record with unknown codes and repeats gone, the base detected, and each language in at
    // most one mode list (automatic before never before on request). Choices for languages that do
    // not reach the base, the base's own included, are kept for when the base changes again.
    TranslationSettings normalized() const;
    static TranslationSettings defaultValue();
    static std::string defaultBaseLanguage();

    LanguageMode mode(const std::string& code) const;
    void setMode(LanguageMode mode, const std::string& code);
    // The detected languages set to be translated (always or when asked), the base aside.
    std::vector<std::string> activeLanguages() const;

    static std::string normalizedLanguage(const std::string& code);
    static std::optional<std::string> translatableCode(const std::string& code);
    // The service code of a language that the service can bring into `base` (directly or
    // through one other language, installed or not); none when no route leads there, however
    // well the service knows the language.
    static std::optional<std::string> translatableInto(const std::string& code,
                                                       const std::string& base);
    static std::string displayName(const std::string& code);

    static const std::vector<std::string>& defaultDetectLanguages();
    // The codes (service form) that translate into `base`, the base's own among them; empty when
    // nothing reaches it.
    static std::unordered_set<std::string> supportedTranslationLanguages(const std::string& base);
    static const std::vector<std::string>& detectorLanguageLabels();
    // The detector's labels, in its order, that translate into `base` (the base's own among them).
    static std::vector<std::string> translatableLanguages(const std::string& base);
    // The detector's labels, in its order, that do not, the base's own aside.
    static std::vector<std::string> notYetTranslatableLanguages(const std::string& base);
    // The languages offered as choices into `base`, in the detector's order: the translatable
    // labels less the base and less the detector's umbrella label for Serbo-Croatian ("sh"),
    // whose standards people name (Bosnian, Croatian, Serbian) are offered instead.
    static std::vector<std::string> offeredLanguages(const std::string& base);
    // The detector's umbrella label for Serbo-Croatian ("sh"): recognised wherever a code is
    // read, but never offered as a choice, to translate from or into, beside the standards people
    // name (Bosnian, Croatian, Serbian).
    static bool isUmbrellaLanguage(const std::string& code);
    // How many languages are offered into `base`: offeredLanguages(base).size().
    static long long translatableLanguageCount(const std::string& base);
    // What a record may keep detecting, whatever its base: the detector's labels and the default
    // detection languages.
    static std::unordered_set<std::string> knownLanguages();

    // The stored JSON text, and its reading (none unless every required key has its type).
    std::optional<std::string> toJSON() const;
    static std::optional<TranslationSettings> fromJSON(const std::string& json);
};

namespace LanguageModes {
inline constexpr std::array<TranslationSettings::LanguageMode, 3> allCases = {
    TranslationSettings::LanguageMode::automatic, TranslationSettings::LanguageMode::onRequest,
    TranslationSettings::LanguageMode::never};
const char* rawValue(TranslationSettings::LanguageMode mode);
std::optional<TranslationSettings::LanguageMode> fromRawValue(const std::string& raw);
std::string title(TranslationSettings::LanguageMode mode);
}  // namespace LanguageModes

}  // namespace tolvane
