#pragma once

#include <functional>
#include <memory>
#include <string>

#include "extension/host/decode_gate.h"
#include "extension/host/decode_trace.h"
#include "extension/host/shared_state.h"
#include "extension/pipeline/mime_bridge.h"
#include "extension/results/background_translations.h"
#include "extension/results/translation_cache.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"
#include "platform/mailkit/extension_view_controller.h"
#include "shared/translation_overrides.h"

namespace tolvane {

// Everything a decode reaches beyond its bytes. The plug-in's entry builds one for the process
// (ExtensionRuntime::makeProcess) and every handler shares it; tests build their own.
struct ExtensionRuntime {
    // The view the mail client shows for a message's context record (the header icon, and the
    // banner's button when `fromBannerButton`); made on the main queue. The plug-in's entry gives
    // the options popup; without one the view is empty.
    using OptionsViewFactory = std::function<std::unique_ptr<mailkit::ExtensionViewController>(
        const std::string& context, bool fromBannerButton)>;

    std::shared_ptr<Clock> clock;
    std::shared_ptr<SharedState> sharedState;
    std::shared_ptr<DecodeTrace> trace;
    std::shared_ptr<DecodeGate> gate;
    std::shared_ptr<TranslationCache> cache;
    std::shared_ptr<BackgroundTranslations> background;
    // The shared suite, where the status record, the counters' flush and the hints live.
    std::shared_ptr<UserDefaults> defaults;
    TranslationOverrides* emails = nullptr;
    TranslationOverrides* senders = nullptr;
    std::function<bool()> useInEmailBanner;
    // What the pipeline reaches; a run missing one it needs leaves the message as it arrived.
    MimeBridge::Services pipelineServices;
    OptionsViewFactory optionsView;

    // The process's objects over the shared suite, the shared cache and the real clock. The
    // background runs ask for a reload with "background_finished".
    static std::shared_ptr<const ExtensionRuntime> makeProcess(OptionsViewFactory optionsView = {});
};

}  // namespace tolvane
