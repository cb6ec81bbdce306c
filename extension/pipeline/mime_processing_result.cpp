/*
 * Turns a set of named fields into a result by moving each one into its member, the changeable
 * ones and the private ones alike.
 */
#include "extension/pipeline/mime_processing_result.h"

namespace tolvane {

MimeProcessingResult::MimeProcessingResult(Fields fields)
    : languageDecision(std::move(fields.languageDecision)),
      translationPlan(std::move(fields.translationPlan)),
      outcome(std::move(fields.outcome)),
      timings(std::move(fields.timings)),
      transport_(std::move(fields.transport)),
      debugInfo_(std::move(fields.debugInfo)),
      detectedLanguage_(std::move(fields.detectedLanguage)),
      detectedLanguageScore_(fields.detectedLanguageScore),
      detectedLanguageSource_(std::move(fields.detectedLanguageSource)),
      detectedLanguageError_(std::move(fields.detectedLanguageError)),
      languageDebugInfo_(std::move(fields.languageDebugInfo)) {}

// Only the bytes are set, so the outcome keeps its default kind, `unchanged`, and both
// `translationApplied` and `translationFailed` answer false.
MimeProcessingResult MimeProcessingResult::unchanged(std::string input) {
    Fields fields;
    fields.transport.reserialized = std::move(input);
    return MimeProcessingResult(std::move(fields));
}

}  // namespace tolvane
