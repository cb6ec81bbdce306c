#pragma once

#include <functional>
#include <memory>

#include "extension/decoding/decode_gate.h"
#include "extension/decoding/decode_trace.h"
#include "extension/decoding/mime_bridge.h"
#include "extension/decoding/shared_state.h"
#include "extension/language/results/background_translations.h"
#include "extension/language/results/translation_cache.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"
#include "shared/translation_overrides.h"

namespace tolvane {

// Everything a decode reaches beyond its bytes. The plug-in's entry builds one for the process
// (ExtensionRuntime::makeProcess) and every handler shares it; tests build their own.
struct ExtensionRuntime {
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
    // What the pipeline reaches (an empty member: the process's own).
    MimeBridge::Services pipelineServices;

    // The process's objects over the shared suite, the shared cache and the real clock. The
    // background runs ask for a reload with "background_finished".
    static std::shared_ptr<const ExtensionRuntime> makeProcess();
};

}  // namespace tolvane
