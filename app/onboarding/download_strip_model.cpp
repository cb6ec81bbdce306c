/*
 * Derives the strip's spinner, check and buttons purely from the codes and the download state
 * passed in, keeping nothing between calls. The codes drive each loop, so statuses of languages
 * outside the list have no effect.
 */
#include "app/onboarding/download_strip_model.h"

#include "app/onboarding/onboarding_texts.h"
#include "shared/translation_settings.h"

namespace tolvane {

bool DownloadStripModel::showsSpinner(
    const std::vector<std::string>& codes,
    const std::map<std::string, LanguageDownloads::Status>& statuses) {
    for (const auto& code : codes) {
        auto it = statuses.find(code);
        // A code without a status doesn't spin, yet it does hold back the check in showsReady().
        if (it == statuses.end()) continue;
        if (it->second == LanguageDownloads::Status::requested ||
            it->second == LanguageDownloads::Status::downloading) {
            return true;
        }
    }
    return false;
}

bool DownloadStripModel::showsReady(
    const std::vector<std::string>& codes,
    const std::map<std::string, LanguageDownloads::Status>& statuses) {
    for (const auto& code : codes) {
        auto it = statuses.find(code);
        if (it == statuses.end() || it->second != LanguageDownloads::Status::ready) return false;
    }
    // An empty list also ends here, so it counts as ready.
    return true;
}

std::vector<DownloadStripModel::Button> DownloadStripModel::buttons(
    const std::vector<std::string>& codes,
    const std::map<std::string, LanguageDownloads::Status>& statuses,
    const std::set<std::string>& stalled) {
    std::vector<Button> result;
    for (const auto& code : codes) {
        const bool isStalled = stalled.count(code) != 0;
        auto it = statuses.find(code);
        const bool notDownloaded =
            it != statuses.end() && it->second == LanguageDownloads::Status::notDownloaded;
        // Being stalled is enough for a button whatever the status says, even with none recorded.
        // A code that is both stalled and not downloaded gets one button, titled Retry.
        if (!isStalled && !notDownloaded) continue;
        const std::string name = TranslationSettings::displayName(code);
        if (isStalled)
            //: Onboarding: button that starts a stalled language download again; %@ is the
            //: language's name.
            result.push_back({code, OnboardingTexts::format("Retry %@", {name})});
        else
            //: Onboarding: button that downloads a language; %@ is the language's name.
            result.push_back({code, OnboardingTexts::format("Download %@", {name})});
    }
    return result;
}

}  // namespace tolvane
