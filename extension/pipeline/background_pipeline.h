#pragma once

#include <optional>
#include <string>

#include "extension/language/results/background_translations.h"
#include "extension/pipeline/mime_processing_result.h"

namespace tolvane {

// The message pipeline as the background translations run it: detection on, the background
// time-out and a new translator, and the run's context record with an empty summary.
namespace BackgroundPipeline {

BackgroundTranslations::Outcome process(const std::string& data,
                                        const std::optional<TranslationOverride>& override,
                                        const TranslationSettings& settings);

// What a background run keeps of a pipeline result.
BackgroundTranslations::Outcome outcome(const MimeProcessingResult& result);

}  // namespace BackgroundPipeline
}  // namespace tolvane
