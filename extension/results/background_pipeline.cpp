#include "extension/results/background_pipeline.h"

#include "extension/pipeline/mime_bridge.h"
#include "extension/results/background_translations.h"

namespace tolvane {
namespace BackgroundPipeline {

MimeProcessingResult process(const std::string& data,
                             const std::optional<TranslationOverride>& override,
                             const TranslationSettings& settings) {
    return MimeBridge::process(data, true, override, settings, BackgroundTranslations::timeout);
}

}  // namespace BackgroundPipeline
}  // namespace tolvane
