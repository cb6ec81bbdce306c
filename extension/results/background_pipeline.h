#pragma once

#include <optional>
#include <string>

#include "extension/pipeline/mime_processing_result.h"
#include "shared/translation_override.h"
#include "shared/translation_settings.h"

namespace tolvane {

// The message pipeline as the background translations run it: detection on, the background
// time-out and a new translator.
namespace BackgroundPipeline {

MimeProcessingResult process(const std::string& data,
                             const std::optional<TranslationOverride>& override,
                             const TranslationSettings& settings);

}  // namespace BackgroundPipeline
}  // namespace tolvane
