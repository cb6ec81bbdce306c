#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/workspace.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"
#include "shared/translation_override.h"
#include "shared/translation_overrides.h"
#include "shared/translation_settings.h"

namespace tolvane {

class TranslationCache;

// Everything the options popup reads and writes outside itself, handed in by whoever opens it so
// that the popup never reaches a process-wide object on its own.
struct OptionsServices {
    std::shared_ptr<UserDefaults> defaults;  // the shared settings suite
    TranslationSettings::Poster postNotification;
    TranslationOverrides* emails = nullptr;
    TranslationOverrides* senders = nullptr;
    // Drops one result-cache entry (key, signature).
    std::function<void(const std::string& key, const std::string& signature)> removeCacheEntry;
    // The signature under which the extension caches a message's result.
    std::function<std::string(const TranslationSettings&,
                              const std::optional<TranslationOverride>&)>
        cacheSignature;
    // Asks the mail client to decode its visible messages again, dropping the settings snapshot.
    std::function<void(const std::string& reason)> requestReload;
    // Answers on the main queue whether the pair (source, target) is installed.
    std::function<void(const std::string& source, const std::string& target,
                       std::function<void(bool installed)> answer)>
        checkInstalled;
    // Whether the pair (source, target) is installed, as the engine answers now without
    // re-checks (a few file reads for the on-device engine): what the popup needs at once to
    // tell whether a translation it asks for can happen.
    std::function<bool(const std::string& source, const std::string& target)> installedNow;
    // Replaces the clipboard's contents with plain text; false when the clipboard did not take it.
    std::function<bool(const std::string& text)> copyText;
    // Opens the application's links (the desktop's opener, by argument vector).
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Clock> clock;

    // The process's own services: the shared suite and stores, the translation engine's
    // availability, the desktop's clipboard and opener. The clock, the result cache and the
    // reload request are the caller's (the plug-in's entry hands in the process's), so the popup
    // never reaches the decode runtime or a process-wide object.
    static OptionsServices live(std::shared_ptr<Clock> clock, TranslationCache& cache,
                                std::function<void(const std::string& reason)> requestReload);
};

}  // namespace tolvane
