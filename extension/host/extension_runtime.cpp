/*
 * Wires together the runtime that the process's decodes share. Construction follows dependencies:
 * the clock comes first because the shared state, trace, gate and background runs take it, and the
 * cache, defaults and pipeline services come before the background runs built on them. Reloads
 * wanted by the shared state or by a finished background run both leave through ReloadRequest.
 */
#include "extension/host/extension_runtime.h"

#include "extension/host/reload_request.h"
#include "extension/results/background_pipeline.h"
#include "shared/translation_storage.h"

namespace tolvane {

namespace {

// The cache of the shared container lives as long as the process; the runtime holds it without
// owning it.
std::shared_ptr<TranslationCache> sharedCache() {
    return std::shared_ptr<TranslationCache>(&TranslationCache::shared(), [](TranslationCache*) {});
}

}  // namespace

std::shared_ptr<const ExtensionRuntime> ExtensionRuntime::makeProcess(
    OptionsViewFactory optionsView) {
    auto runtime = std::make_shared<ExtensionRuntime>();
    runtime->clock = Clock::shared();
    runtime->sharedState = std::make_shared<SharedState>(
        runtime->clock, SharedState::loadSharedSettings,
        [](const std::string& reason, bool invalidate) {
            // The flag is passed on because SharedState sends false to keep a snapshot it has just
            // refreshed; requestReload's default of true would drop it.
            ReloadRequest::requestReload(reason, invalidate);
        },
        nullptr, SharedState::sharedSettingsFile());
    runtime->trace = std::make_shared<DecodeTrace>(runtime->clock);
    runtime->gate = std::make_shared<DecodeGate>(runtime->clock);
    runtime->cache = sharedCache();
    runtime->defaults = TranslationSettings::sharedDefaults();
    // The pipeline of the decode and of the background runs reaches the process's own services.
    runtime->pipelineServices.detector = &FastTextLanguageDetector::shared();
    runtime->pipelineServices.clock = runtime->clock;
    runtime->pipelineServices.defaults = runtime->defaults;
    runtime->pipelineServices.translationService = TranslationService::shared();
    // The cache is dereferenced and the services are handed to the pipeline here, so both must be
    // set by now.
    runtime->background = BackgroundTranslations::create(
        *runtime->cache, BackgroundPipeline::processWith(runtime->pipelineServices),
        [] { ReloadRequest::requestReload("background_finished"); }, nullptr, runtime->clock);
    runtime->emails = &TranslationOverrides::emails();
    runtime->senders = &TranslationOverrides::senders();
    runtime->useInEmailBanner = BannerSettings::useInEmailBanner;
    runtime->optionsView = std::move(optionsView);
    return runtime;
}

}  // namespace tolvane
