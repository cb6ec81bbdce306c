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

// What one run of the message pipeline produced. A plain value that holds no reference to the
// parsed message. The first seven values are fixed when the record is made; the plan, the
// decision, the three outcome flags and the timings may be changed by whoever holds it.
class MimeProcessingResult {
  public:
    // Language and translation facts; values keep their kind (text, integer, double, flag).
    using LanguageDebug = PropertyValue::Dictionary;
    // Whole milliseconds per step: "parse", "detect", "translate", "serialize".
    using Timings = std::map<std::string, std::int64_t>;

    MimeProcessingResult(MimeRoundTripPayload transport, std::optional<MimeDebugInfo> debugInfo,
                         std::optional<std::string> detectedLanguage,
                         std::optional<double> detectedLanguageScore,
                         std::optional<std::string> detectedLanguageSource,
                         std::optional<std::string> detectedLanguageError,
                         std::optional<LanguageDebug> languageDebugInfo,
                         std::optional<LanguageDecision> languageDecision,
                         std::optional<TranslationPolicy::Plan> translationPlan,
                         bool translationApplied, bool translationFailed, bool translationTimedOut,
                         Timings timings);

    // The input bytes with nothing found and nothing done: no diagnostics, no language, no plan,
    // every flag false, no timings.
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

    std::optional<LanguageDecision> languageDecision;
    std::optional<TranslationPolicy::Plan> translationPlan;
    bool translationApplied = false;
    bool translationFailed = false;
    bool translationTimedOut = false;
    // A failed translation whose language pack is missing: the language to download.
    std::optional<std::string> missingLanguage;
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
