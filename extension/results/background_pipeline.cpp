/*
 * Wraps the message pipeline in a callable that sets the same options for each background run and
 * takes only the message, the override and the settings from the caller.
 */
#include "extension/results/background_pipeline.h"

namespace tolvane {
namespace BackgroundPipeline {

BackgroundTranslations::Process processWith(MimeBridge::Services services) {
    return [services = std::move(services)](const std::string& data,
                                            const std::optional<TranslationOverride>& override,
                                            const TranslationSettings& settings) {
        MimeBridge::Options options;
        options.detectLanguage = true;
        options.override = override;
        options.settings = settings;
        options.timeout = BackgroundTranslations::timeout;
        // Copied, not moved: the callable keeps its own services for the next run.
        options.services = services;
        return MimeBridge::process(data, options);
    };
}

}  // namespace BackgroundPipeline
}  // namespace tolvane
