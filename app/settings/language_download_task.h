#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/liveness.h"
#include "platform/packages/language_pack_error.h"

namespace tolvane {

class TranslationSettingsStore;

// The settings window's side of its language-pack downloads: the store's tracker follows each
// download; this runs the platform's preparation for it (the download prompt, then the install)
// and tells the tracker how the prompt and the install ended, and it takes the settings deep
// link's download request. It lives as long as the window's content; the store outlives it.
class LanguageDownloadTask {
  public:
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

    // Starts or restarts the download of (code, base language), asked for at `source`; a
    // language that cannot reach the base does nothing.
    void startLanguageDownload(const std::string& code, const std::string& source);
    // The settings deep link's request: clears it, calls `showLanguages`, then, after a status
    // refresh, starts the download when the language is chosen, missing and not yet followed.
    void handleDownloadRequest(const std::optional<std::string>& code,
                               const std::function<void()>& showLanguages);

  private:
    TranslationSettingsStore& store_;
    PreparePair prepare_;
    // Answers that come after the task is gone do nothing of the task's own.
    Liveness liveness_;
};

}  // namespace tolvane
