/*
 * Runs a message through the MIME bridge and reduces the full result to the few values a
 * background run keeps. process hands the bridge's result straight to outcome, which only reads
 * it, so neither holds state between calls.
 */
#include "extension/pipeline/background_pipeline.h"

#include <nlohmann/json.hpp>

#include "extension/pipeline/decoded_message_context.h"
#include "extension/pipeline/mime_bridge.h"

namespace tolvane {
namespace BackgroundPipeline {

BackgroundTranslations::Outcome outcome(const MimeProcessingResult& result) {
    BackgroundTranslations::Outcome kept;
    kept.output = result.transport().reserialized;
    if (result.translationPlan) kept.planReason = result.translationPlan->reason().text();
    kept.languageDecision = result.languageDecision;
    kept.translationApplied = result.translationApplied;
    kept.translationFailed = result.translationFailed;
    // The empty object becomes the record's "message" value;
    // DecodedMessageContext::replacingSummary can fill it in later and keep the rest.
    kept.debugContext = DecodedMessageContext::contextJSON(result, nlohmann::json::object());
    return kept;
}

BackgroundTranslations::Outcome process(const std::string& data,
                                        const std::optional<TranslationOverride>& override,
                                        const TranslationSettings& settings) {
    return outcome(
        MimeBridge::process(data, true, override, settings, BackgroundTranslations::timeout));
}

}  // namespace BackgroundPipeline
}  // namespace tolvane
