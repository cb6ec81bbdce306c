#include "app/settings/language_download_task.h"

#include "app/settings/translation_settings_store.h"
#include "shared/translation_settings.h"

namespace tolvane {

using PairStatus = TranslationSettingsStore::PairStatus;

LanguageDownloadTask::LanguageDownloadTask(TranslationSettingsStore& store, PreparePair prepare)
    : store_(store), prepare_(std::move(prepare)) {}

LanguageDownloadTask::~LanguageDownloadTask() {
    liveness_.end();
}

void LanguageDownloadTask::startLanguageDownload(const std::string& code,
                                                 const std::string& source) {
    auto translatable = TranslationSettings::translatableCode(code);
    if (!translatable) return;
    const std::string target = store_.settings().baseLanguage;
    store_.markDownloadStarted(code, target, source);
    if (configuration_ && configuration_->source == *translatable &&
        configuration_->target == target) {
        ++configuration_->version;
    } else {
        configuration_ = Configuration{*translatable, target, 0};
    }
    prepareLanguageDownload();
}

void LanguageDownloadTask::clearConfiguration() {
    configuration_.reset();
}

void LanguageDownloadTask::handleDownloadRequest(const std::optional<std::string>& code,
                                                 const std::function<void()>& showLanguages) {
    if (!code) return;
    const std::string requested = *code;
    store_.setDownloadRequest(std::nullopt);
    if (showLanguages) showLanguages();
    store_.refreshStatuses(liveness_.guard([this, requested] {
        const auto& statuses = store_.statuses();
        auto found = statuses.find(requested);
        if (found == statuses.end() || found->second != PairStatus::notDownloaded) return;
        if (store_.downloadingCode() == requested) return;
        startLanguageDownload(requested, "mail_popup");
    }));
}

void LanguageDownloadTask::prepareLanguageDownload() {
    if (!configuration_) return;
    ++runCount_;
    const auto followed = store_.downloadingCode();
    const auto target = configuration_->target;
    TranslationSettingsStore* store = &store_;
    // The store outlives the window's content, and with it this task.
    auto answer = [store, followed, target](bool started,
                                            const std::optional<LanguagePackError>& error) {
        if (followed) {
            if (error) {
                store->downloadEnded(*followed, target, *error);
            } else if (started) {
                store->markDownloadConfirmed(*followed, target);
            }
        }
        store->refreshStatuses();
    };
    if (!prepare_) {
        answer(true, LanguagePackError{LanguagePackError::Code::serviceMissing,
                                       "There is no package service."});
        return;
    }
    prepare_(
        configuration_->source, target,
        [answer](std::optional<LanguagePackError> error) { answer(true, error); },
        [answer](std::optional<LanguagePackError> error) { answer(false, error); });
}

}  // namespace tolvane
