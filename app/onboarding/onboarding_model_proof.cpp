// The proof step's operations of OnboardingModel: open the sample message in one of the user's
// languages and watch the extension's status record until it reports a translation.
#include <algorithm>

#include "app/onboarding/onboarding_model.h"
#include "app/setup/sample_emails.h"
#include "platform/foundation/main_queue.h"

namespace tolvane {

// Keeps the date of the first entry, so coming back to the step still counts translations made
// since then. The languages tracked here are the ones readySampleLanguage later asks about.
void OnboardingModel::enterProof(Date date) {
    if (!proofStartedAt_) publish(proofStartedAt_, std::optional<Date>(date));
    const TranslationSettings settings = loadSettings();
    downloads_->track(sampleLanguages(settings), settings.baseLanguage);
    startPolling();
}

// Collects requested languages that are active, then all active ones, and sorts them by mode:
// automatic ones come before on-request ones even if the latter were requested. With fr requested
// and on request, de active and automatic, the candidates are fr, de, fr and the result is de, fr,
// provided both have sample content.
std::vector<std::string> OnboardingModel::sampleLanguages(
    const TranslationSettings& settings) const {
    const std::vector<std::string> active = settings.activeLanguages();
    std::vector<std::string> candidates;
    for (const auto& code : state_.requestedLanguages) {
        if (std::find(active.begin(), active.end(), code) != active.end())
            candidates.push_back(code);
    }
    candidates.insert(candidates.end(), active.begin(), active.end());

    std::vector<std::string> result;
    for (auto mode : {TranslationSettings::LanguageMode::automatic,
                      TranslationSettings::LanguageMode::onRequest}) {
        for (const auto& code : candidates) {
            // Requested languages occur twice among the candidates; the first occurrence decides
            // their place.
            if (std::find(result.begin(), result.end(), code) != result.end()) continue;
            if (settings.mode(code) != mode || !SampleEmails::hasContent(code)) continue;
            result.push_back(code);
        }
    }
    return result;
}

// Follows the preference order of sampleLanguages, not the order in which downloads finished.
std::optional<std::string> OnboardingModel::readySampleLanguage() const {
    for (const auto& code : sampleLanguages(loadSettings())) {
        if (downloads_->status(code) == LanguageDownloads::Status::ready) return code;
    }
    return std::nullopt;
}

// Looks at requested languages only and does not ask for sample content, so it can name a language
// that readySampleLanguage would never return.
std::optional<std::string> OnboardingModel::pendingRequestedLanguage() const {
    using Status = LanguageDownloads::Status;
    for (const auto& code : state_.requestedLanguages) {
        auto status = downloads_->status(code);
        if (status == Status::requested || status == Status::downloading ||
            status == Status::checking) {
            return code;
        }
    }
    return std::nullopt;
}

// The opening is stamped before the service is called, so a quick translation is not dated before
// it. Opening again moves the stamp and restarts the wait for the slow hint.
void OnboardingModel::openSample(const std::string& code) {
    publish(sampleOpenedAt_, std::optional<Date>(clock_->now()));
    publish(sampleSlow_, false);
    QWidget* window = mainWindow();
    if (!services_.openSample) return;
    // Only the newest opening shows the panel: an older one that answers late is left behind.
    const uint64_t run = ++sampleRun_;
    services_.openSample(code, [this, alive = liveness_.token(), run, window](bool opened) {
        MainQueue::queue()->async([this, alive, run, window, opened] {
            // Tested first, because the next line reads members of the model.
            if (!alive) return;
            if (!opened || run != sampleRun_ || !services_.panel.show) return;
            services_.panel.show(window);
        });
    });
}

// A translation of the sample is tried before any other, since the two are reported differently.
// Once worked_ is set, later records change nothing.
void OnboardingModel::checkProof(const ExtensionStatus& status, Date now) {
    if (worked_) return;
    if (sampleOpenedAt_ && status.lastSampleTranslation &&
        *status.lastSampleTranslation >= sampleOpenedAt_->addingTimeInterval(-sampleTolerance)) {
        markWorked(status.lastSampleLanguage, true);
        return;
    }
    // Any email translated since the step began also counts, even if the sample was never opened;
    // no tolerance applies here.
    if (proofStartedAt_ && status.lastTranslation && *status.lastTranslation >= *proofStartedAt_) {
        markWorked(status.lastTranslatedLanguage, false);
        return;
    }
    if (sampleOpenedAt_ && now.timeIntervalSince(*sampleOpenedAt_) > slowHintAfter)
        publish(sampleSlow_, true);
}

void OnboardingModel::markWorked(const std::optional<std::string>& language, bool sample) {
    // Stays -1 when no sample was opened; otherwise fractions are cut off, so 12.7 seconds become
    // 12.
    int64_t secondsAfterOpen = -1;
    if (sampleOpenedAt_)
        secondsAfterOpen = static_cast<int64_t>(clock_->now().timeIntervalSince(*sampleOpenedAt_));
    // Must come before sampleSlow_ is cleared below, or the event would always say that no hint
    // was shown.
    track("onboarding_proof_worked", {{"sample", sample},
                                      {"seconds_after_open", secondsAfterOpen},
                                      {"slow_hint_shown", sampleSlow_}});
    publish(worked_, true);
    publish(workedLanguage_, language);
    publish(sampleSlow_, false);
}

}  // namespace tolvane
