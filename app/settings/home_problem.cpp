/*
 * Reduces a snapshot of the store's values to at most one problem, and limits how often a problem
 * is reported. The choice depends on the snapshot and the given time alone; the overload that
 * takes a store makes the snapshot first. The language filter sits in a function of its own, so
 * other users of it count the same languages as the problem check. The set of reports already sent
 * is the one state kept between calls.
 */
#include "app/settings/home_problem.h"

#include "app/settings/settings_texts.h"
#include "platform/foundation/formatters.h"

namespace tolvane {

using PairStatus = TranslationSettingsStore::PairStatus;

std::string HomeProblem::key() const {
    switch (kind) {
        case Case::mailQuiet:
            return "mail_quiet";
        case Case::notDownloaded:
            return "not_downloaded";
        case Case::translationOff:
            return "translation_off";
        case Case::notInMail:
            return "not_in_mail";
        case Case::mailNeedsRestart:
            return "mail_needs_restart";
        case Case::settingsUnreadable:
            return "settings_unreadable";
    }
    return {};
}

// The values are matched by position, so their order must follow the fields of HomeValues. The two
// file statuses share a type, and swapping them would still compile.
HomeValues HomeValues::of(const TranslationSettingsStore& store) {
    return {store.settings(),          store.statuses(),           store.downloadingCode(),
            store.extensionStatus(),   store.mailNeedsRestart(),   store.downloadConfirmed(),
            store.downloadEnd(),       store.settingsFileStatus(), store.settingsFile().string(),
            store.settingsSaveStatus()};
}

// A language without a status stays in the list. With de installed, fr still unknown and en the
// base language, the result is de and fr.
std::vector<std::string> languagesNeedingAttention(const HomeValues& values) {
    std::vector<std::string> result;
    for (const auto& code : values.settings.activeLanguages()) {
        auto found = values.statuses.find(code);
        if (found != values.statuses.end() &&
            (found->second == PairStatus::unsupported || found->second == PairStatus::sameAsBase))
            continue;
        result.push_back(code);
    }
    return result;
}

std::optional<HomeProblem> currentHomeProblem(const HomeValues& values, Date now) {
    if (auto problem = SettingsFileProblem::of(values.settingsFileStatus, values.settingsSaveStatus,
                                               values.settingsFile))
        return HomeProblem::settingsUnreadable(std::move(*problem));
    if (!values.settings.enabled) return HomeProblem::translationOff();
    const auto& lastSeen = values.extensionStatus.lastSeen;
    // This check also makes it valid to dereference lastSeen further down.
    if (!lastSeen) return HomeProblem::notInMail();
    if (values.mailNeedsRestart) return HomeProblem::mailNeedsRestart();
    // Exactly 14 days is not yet quiet, and a date in the future gives a negative interval, so it
    // isn't either.
    if (now.timeIntervalSince(*lastSeen) > mailQuietInterval)
        return HomeProblem::mailQuiet(*lastSeen);
    for (const auto& code : languagesNeedingAttention(values)) {
        auto found = values.statuses.find(code);
        if (found == values.statuses.end() || found->second != PairStatus::notDownloaded) continue;
        // A running download needs no action, so the search moves on: while de downloads, a
        // missing fr gets the card.
        if (values.downloadingCode == code) continue;
        return HomeProblem::notDownloaded(code);
    }
    return std::nullopt;
}

std::optional<HomeProblem> currentHomeProblem(const TranslationSettingsStore& store, Date now) {
    return currentHomeProblem(HomeValues::of(store), now);
}

std::string lastUsedText(Date date, Date now) {
    //: When Mail last used Tolvane, for a moment ago.
    if (now.timeIntervalSince(date) < 60.0) return SettingsTexts::localized("just now");
    return Formatters::relativeDateTime(date, now);
}

bool ProblemReports::reportProblemShown(const HomeProblem& problem, const std::string& where,
                                        const EventSink& track) {
    // The pair is recorded before sending and even without a sink. A second "home:not_downloaded"
    // returns false, whichever language it concerns.
    if (!sent_.insert(where + ":" + problem.key()).second) return false;
    if (track) {
        track("problem_shown", PropertyValue::Dictionary{{"problem", PropertyValue(problem.key())},
                                                         {"where", PropertyValue(where)}});
    }
    return true;
}

}  // namespace tolvane
