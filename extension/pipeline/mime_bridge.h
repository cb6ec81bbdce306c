#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "extension/language/detection/fast_text_language_detector.h"
#include "extension/language/translators/text_translator.h"
#include "extension/mime/lossless_mime_object.h"
#include "extension/pipeline/mime_processing_result.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/user_defaults.h"
#include "platform/naturallanguage/language_recognizer.h"
#include "platform/translation/translation_service.h"
#include "shared/translation_override.h"
#include "shared/translation_settings.h"

namespace tolvane {

// The per-message pipeline: parse the message, decide the language of the part the mail client
// renders, plan, translate that one part, write it back and serialize, so that every byte outside
// that part stays as it arrived. Keeps no state between calls and reports no error: every failure
// ends in a result whose output is the input bytes.
namespace MimeBridge {

// Seconds the part translator is given by default.
inline constexpr double defaultTimeout = 3.0;

// What a run reaches beyond its arguments; the entry point that starts the runs fills it. A
// run that needs a member left empty (the clock always; the classifier when it detects; a
// translator, or the translation service to make one, always; the defaults store when no settings
// are given) leaves the message as it arrived and logs which one was missing.
struct Services {
    FastTextLanguageDetector* detector = nullptr;
    // Empty: a new platform recogniser for each run that falls back to it.
    std::function<std::shared_ptr<LanguageRecognizer>()> makeRecognizer;
    std::shared_ptr<Clock> clock;
    // Where the settings are read when a run is given none.
    std::shared_ptr<UserDefaults> defaults;
    // The on-device translation service a run's own translator uses.
    std::shared_ptr<TranslationService> translationService;
};

// The message parsed once for the protection check, handed on to `process` so that a large
// message is not parsed and checked a second time. The parse reads the checked bytes where they
// lie: they must outlive it.
struct Checked {
    std::shared_ptr<LosslessMime> mime;  // none when the bytes do not parse
    bool isProtected = false;
};

// How one message is run.
struct Options {
    // Whether to detect the language when no language is set for the message.
    bool detectLanguage = false;
    // The message's own choice: its mode feeds the plan and the limit, its language replaces
    // detection.
    std::optional<TranslationOverride> override;
    // None: read from `services.defaults`.
    std::optional<TranslationSettings> settings;
    // Seconds the part translator is given.
    double timeout = defaultTimeout;
    // None: a new translator over `services.translationService` for this run.
    TextTranslator* translator = nullptr;
    // The same bytes already parsed and found unprotected by `check` (none: parsed and checked
    // here).
    std::shared_ptr<LosslessMime> checked;
    Services services;
};

MimeProcessingResult process(std::string_view data, const Options& options);

// Parses the bytes, without copying them, and tells whether they are signed or encrypted (as
// `isProtected`). The caller keeps `data` alive while it holds the result's `mime`.
Checked check(std::string_view data);

// Signed or encrypted, or a text part carries an OpenPGP armour line. Bytes that do not parse
// answer false.
bool isProtected(std::string_view data);

// The listed codes as the recogniser takes them ("no" becomes "nb"), sorted.
std::vector<std::string> recognizerLanguages(const std::unordered_set<std::string>& listed);

// Adds the whole milliseconds since `start` to `timings[step]` and restarts `start`.
void recordTiming(const std::string& step, MimeProcessingResult::Timings& timings,
                  MonotonicTime& start, const Clock& clock);

// Subsystem "app.tolvane.mac.extension", category "MimeBridge".
const Logger& logger();

}  // namespace MimeBridge
}  // namespace tolvane
