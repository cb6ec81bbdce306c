#include "extension/pipeline/mime_processing_result.h"

namespace tolvane {

MimeProcessingResult::MimeProcessingResult(MimeRoundTripPayload transport,
                                           std::optional<MimeDebugInfo> debugInfo,
                                           std::optional<std::string> detectedLanguage,
                                           std::optional<double> detectedLanguageScore,
                                           std::optional<std::string> detectedLanguageSource,
                                           std::optional<std::string> detectedLanguageError,
                                           std::optional<LanguageDebug> languageDebugInfo,
                                           std::optional<LanguageDecision> languageDecision,
                                           std::optional<TranslationPolicy::Plan> translationPlan,
                                           bool translationApplied, bool translationFailed,
                                           bool translationTimedOut, Timings timings)
    : languageDecision(std::move(languageDecision)),
      translationPlan(std::move(translationPlan)),
      translationApplied(translationApplied),
      translationFailed(translationFailed),
      translationTimedOut(translationTimedOut),
      timings(std::move(timings)),
      transport_(std::move(transport)),
      debugInfo_(std::move(debugInfo)),
      detectedLanguage_(std::move(detectedLanguage)),
      detectedLanguageScore_(detectedLanguageScore),
      detectedLanguageSource_(std::move(detectedLanguageSource)),
      detectedLanguageError_(std::move(detectedLanguageError)),
      languageDebugInfo_(std::move(languageDebugInfo)) {}

MimeProcessingResult MimeProcessingResult::unchanged(std::string input) {
    return MimeProcessingResult(MimeRoundTripPayload{std::move(input)}, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, false, false, false, {});
}

}  // namespace tolvane
