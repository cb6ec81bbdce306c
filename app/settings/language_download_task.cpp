/*
 * Carries a language-pack download between the store's tracker and the platform's preparation.
 * startLanguageDownload() opens a request in the store, runs the preparation for it and passes
 * both of its answers back with that same request. handleDownloadRequest() gets there from a deep
 * link, once a status refresh has shown whether the pack is missing.
 */
#include "app/settings/language_download_task.h"

#include "app/settings/translation_settings_store.h"

namespace tolvane {

using PairStatus = TranslationSettingsStore::PairStatus;

LanguageDownloadTask::LanguageDownloadTask(TranslationSettingsStore& store, PreparePair prepare)
    : store_(store), prepare_(std::move(prepare)) {}

LanguageDownloadTask::~LanguageDownloadTask() {
    liveness_.end();
}

void LanguageDownloadTask::startLanguageDownload(const std::string& code,
                                                 const std::string& source) {
    const auto request = store_.startDownload(code, source);
    if (!request) return;
    TranslationSettingsStore* store = &store_;
    // The store outlives the window's content, and with it this task; an answer for a download
    // the store no longer follows (another language or base since) is ignored by its tracker.
    auto answer = [store, request = *request](bool started,
                                              const std::optional<LanguagePackError>& error) {
        if (started) {
            store->downloads().requestReturned(request, error);
        } else {
            store->downloads().installEnded(request, error);
        }
        store->refreshStatuses();
    };
    if (!prepare_) {
        // Reported as the prompt's answer: requestReturned() takes a request at `requested`, while
        // installEnded() would ignore one that never reached `downloading`.
        answer(true, LanguagePackError{LanguagePackError::Code::serviceMissing,
                                       "There is no package service."});
        return;
    }
    prepare_(
        request->source, request->target,
        [answer](std::optional<LanguagePackError> error) { answer(true, error); },
        [answer](std::optional<LanguagePackError> error) { answer(false, error); });
}

void LanguageDownloadTask::handleDownloadRequest(const std::optional<std::string>& code,
                                                 const std::function<void()>& showLanguages) {
    if (!code) return;
    // Copied before the request is cleared, because `code` may refer to the very value the store
    // resets.
    const std::string requested = *code;
    store_.setDownloadRequest(std::nullopt);
    if (showLanguages) showLanguages();
    store_.refreshStatuses(liveness_.guard([this, requested] {
        const auto& statuses = store_.statuses();
        auto found = statuses.find(requested);
        // Judged after the refresh, so a pack found installed meanwhile is not asked for again.
        if (found == statuses.end() || found->second != PairStatus::notDownloaded) return;
        if (store_.downloadingCode() == requested) return;
        startLanguageDownload(requested, "mail_popup");
    }));
}

}  // namespace tolvane
