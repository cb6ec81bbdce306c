#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/liveness.h"
#include "platform/packages/language_pack_error.h"

namespace tolvane {

class TranslationSettingsStore;

// The settings window's language-pack downloads: the pair the window asks the platform to
// prepare, and the starts that set it. Setting a new pair, or invalidating the same one, runs the
// preparation once (the download prompt, then the install); a failed or cancelled preparation
// tells the store, which stops following the download. The configuration lives as long as the
// window's content. Every end is told to the store: the user's confirmation (only then is the
// language downloading), and an end without the language (cancelled, not authorized, failed, no
// package service), which the store keeps for the window to show.
class LanguageDownloadTask {
  public:
    struct Configuration {
        std::string source;  // translatable form ("nb" for "no")
        std::string target;
        uint64_t version = 0;  // raised by each invalidation
        bool operator==(const Configuration&) const = default;
    };

    using Answer = std::function<void(std::optional<LanguagePackError>)>;
    // Prepares the pair (prompts, then starts the install). `started` answers once, on the main
    // queue: no error once the user confirmed and the install is under way, else why not. Only
    // after that, `ended` answers once when the install is over: no error when it installed.
    using PreparePair = std::function<void(const std::string& source, const std::string& target,
                                           Answer started, Answer ended)>;

    // `prepare` null: every preparation fails, as when no package service is there.
    LanguageDownloadTask(TranslationSettingsStore& store, PreparePair prepare);
    ~LanguageDownloadTask();
    LanguageDownloadTask(const LanguageDownloadTask&) = delete;
    LanguageDownloadTask& operator=(const LanguageDownloadTask&) = delete;

    const std::optional<Configuration>& configuration() const { return configuration_; }
    // How many preparations were started (one per new pair or invalidation).
    int runCount() const { return runCount_; }

    // Starts or restarts the download of (code, base language). A code without a translatable
    // form does nothing.
    void startLanguageDownload(const std::string& code, const std::string& source);
    // The base language changed: no preparation runs for the old pair.
    void clearConfiguration();
    // The settings deep link's request: clears it, calls `showLanguages`, then, after a status
    // refresh, starts the download when the language is chosen, missing and not yet followed.
    void handleDownloadRequest(const std::optional<std::string>& code,
                               const std::function<void()>& showLanguages);

  private:
    void prepareLanguageDownload();

    TranslationSettingsStore& store_;
    PreparePair prepare_;
    std::optional<Configuration> configuration_;
    int runCount_ = 0;
    // Answers that come after the task is gone do nothing of the task's own.
    Liveness liveness_;
};

}  // namespace tolvane
