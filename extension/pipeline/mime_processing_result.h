#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "extension/language/detection/language_decision.h"
#include "extension/language/detection/translation_policy.h"
#include "extension/mime/lossless_mime_object.h"
#include "platform/foundation/property_value.h"

namespace tolvane {

// The bytes to hand to the mail client: the serialized message after a successful write-back,
// else exactly the bytes that came in.
struct MimeRoundTripPayload {
    std::string reserialized;
    bool operator==(const MimeRoundTripPayload&) const = default;
};

// The MIME engine's record of one run, with the three transform flags set by the pipeline.
struct MimeDebugInfo {
    LosslessMime::DebugInfo debugInfo;
    bool operator==(const MimeDebugInfo&) const = default;
};

// How a run ended for the part the mail client renders, with the language pack a failed route
// lacks. Logs and the context record carry it as two words, "translated" and "failed"; the
// decode alone tells a time-out apart, to finish that run in the background.
struct PipelineOutcome {
    enum class Kind {
        unchanged,        // nothing written: off, a skip, nothing to translate, the same text
        translated,       // the part rewritten and the message serialized again
        failed,           // no text from the translator, or the write-back or serializing failed
        timedOut,         // the translator stopped waiting for its answer
        languageMissing,  // the route lacks a language pack: `missingLanguage` names it
    };

    Kind kind = Kind::unchanged;
    std::optional<std::string> missingLanguage;  // with `languageMissing` only
    // With `translated`: made without a refinement that ran out of time (the reading of the
    // closing lines). Shown, but not the message's final translation: never kept.
    bool provisional = false;

    PipelineOutcome(Kind kind = Kind::unchanged) : kind(kind) {}  // NOLINT: a kind is an outcome
    static PipelineOutcome languageMissingFor(std::string language) {
        PipelineOutcome outcome(Kind::languageMissing);
        outcome.missingLanguage = std::move(language);
        return outcome;
    }

    bool translated() const { return kind == Kind::translated; }
    // Every way of failing, a time-out and a missing pack included.
    bool failed() const {
        return kind == Kind::failed || kind == Kind::timedOut || kind == Kind::languageMissing;
    }
    bool timedOut() const { return kind == Kind::timedOut; }

    bool operator==(const PipelineOutcome&) const = default;
};

// What one run of the message pipeline produced. A plain value that holds no reference to the
// parsed message. The bytes, the diagnostics and the language found are fixed when the record is
// made; the plan, the decision, the outcome and the timings may be changed by whoever holds it.
class MimeProcessingResult {
  public:
    // Language and translation facts; values keep their kind (text, integer, double, flag).
    using LanguageDebug = PropertyValue::Dictionary;
    // Whole milliseconds per step: "parse", "detect", "translate", "serialize".
    using Timings = std::map<std::string, std::int64_t>;

    // Everything a result is made of, by name; what is left out is absent, the outcome
    // `unchanged`.
    struct Fields {
        MimeRoundTripPayload transport;
        std::optional<MimeDebugInfo> debugInfo;
        std::optional<std::string> detectedLanguage;
        std::optional<double> detectedLanguageScore;
        std::optional<std::string> detectedLanguageSource;  // "user", "fasttext", "nllanguage"
        std::optional<std::string> detectedLanguageError;
        std::optional<LanguageDebug> languageDebugInfo;
        std::optional<LanguageDecision> languageDecision;
        std::optional<TranslationPolicy::Plan> translationPlan;
        PipelineOutcome outcome;
        Timings timings;
    };

    explicit MimeProcessingResult(Fields fields);

    // The input bytes with nothing found and nothing done: no diagnostics, no language, no plan,
    // the outcome `unchanged`, no timings.
    static MimeProcessingResult unchanged(std::string input);

    const MimeRoundTripPayload& transport() const { return transport_; }
    const std::optional<MimeDebugInfo>& debugInfo() const { return debugInfo_; }
    const std::optional<std::string>& detectedLanguage() const { return detectedLanguage_; }
    const std::optional<double>& detectedLanguageScore() const { return detectedLanguageScore_; }
    const std::optional<std::string>& detectedLanguageSource() const {
        return detectedLanguageSource_;
    }
    const std::optional<std::string>& detectedLanguageError() const {
        return detectedLanguageError_;
    }
    const std::optional<LanguageDebug>& languageDebugInfo() const { return languageDebugInfo_; }

    // The translated text was written into the part and the message serialized again.
    bool translationApplied() const { return outcome.translated(); }
    bool translationFailed() const { return outcome.failed(); }
    bool translationTimedOut() const { return outcome.timedOut(); }
    // Translated without a refinement that ran out of time: shown, never kept as the message's
    // translation.
    bool translationProvisional() const { return outcome.translated() && outcome.provisional; }
    // A failed translation whose language pack is missing: the language to download.
    const std::optional<std::string>& missingLanguage() const { return outcome.missingLanguage; }

    std::optional<LanguageDecision> languageDecision;
    std::optional<TranslationPolicy::Plan> translationPlan;
    PipelineOutcome outcome;
    Timings timings;

    bool operator==(const MimeProcessingResult&) const = default;

  private:
    MimeRoundTripPayload transport_;
    std::optional<MimeDebugInfo> debugInfo_;
    std::optional<std::string> detectedLanguage_;
    std::optional<double> detectedLanguageScore_;
    std::optional<std::string> detectedLanguageSource_;
    std::optional<std::string> detectedLanguageError_;
    std::optional<LanguageDebug> languageDebugInfo_;
};

}  // namespace tolvane
