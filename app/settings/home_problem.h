#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/settings/translation_settings_store.h"
#include "platform/foundation/date.h"
#include "platform/foundation/property_value.h"
#include "shared/extension_status.h"
#include "shared/settings_file_problem.h"
#include "shared/translation_settings.h"

namespace tolvane {

// The mail client counts as quiet when the extension was last seen more than this long ago.
inline constexpr double mailQuietInterval = 1'209'600.0;  // 14 days

// The one problem the settings window asks the user to fix. Equal when the case and the payload
// are equal (the payload of the other cases stays empty).
struct HomeProblem {
    enum class Case {
        mailQuiet,
        notDownloaded,
        translationOff,
        notInMail,
        mailNeedsRestart,
        settingsUnreadable,
    };

    Case kind = Case::translationOff;
    std::optional<Date> lastSeen;  // mailQuiet
    std::string code;              // notDownloaded
    // settingsUnreadable: the file and why it can't be used (read, or written to)
    SettingsFileProblem settingsFile;

    static HomeProblem mailQuiet(Date lastSeen) {
        HomeProblem problem = of(Case::mailQuiet);
        problem.lastSeen = lastSeen;
        return problem;
    }
    static HomeProblem notDownloaded(std::string code) {
        HomeProblem problem = of(Case::notDownloaded);
        problem.code = std::move(code);
        return problem;
    }
    static HomeProblem translationOff() { return of(Case::translationOff); }
    static HomeProblem notInMail() { return of(Case::notInMail); }
    static HomeProblem mailNeedsRestart() { return of(Case::mailNeedsRestart); }
    static HomeProblem settingsUnreadable(SettingsFileProblem file) {
        HomeProblem problem = of(Case::settingsUnreadable);
        problem.settingsFile = std::move(file);
        return problem;
    }

    // "mail_quiet", "not_downloaded", "translation_off", "not_in_mail", "mail_needs_restart",
    // "settings_unreadable": the problem in usage events, without its payload.
    std::string key() const;

    bool operator==(const HomeProblem&) const = default;

  private:
    static HomeProblem of(Case kind) {
        HomeProblem problem;
        problem.kind = kind;
        return problem;
    }
};

// The store's values that decide the problem and the status tiles.
struct HomeValues {
    TranslationSettings settings;
    std::map<std::string, TranslationSettingsStore::PairStatus> statuses;
    std::optional<std::string> downloadingCode;
    ExtensionStatus extensionStatus;
    bool mailNeedsRestart = false;
    bool downloadConfirmed = false;
    std::optional<TranslationSettingsStore::DownloadEnd> downloadEnd;
    // Not success: every other value is a default, not what the user has.
    ::tolvane::Status settingsFileStatus;
    std::string settingsFile;
    // Not success: the values are the user's, but the last change to them was not written.
    ::tolvane::Status settingsSaveStatus;

    static HomeValues of(const TranslationSettingsStore& store);

    // Whether the settings file's values are known: while it cannot be read the values are the
    // defaults, no one's choice, and no screen shows them as chosen (the tiles say "Unknown", no
    // mode or switch is shown as set).
    bool settingsKnown() const { return settingsFileStatus.ok(); }
};

// The chosen languages whose readiness matters: the active languages, in detection order, less
// those that cannot be translated or are the base language.
std::vector<std::string> languagesNeedingAttention(const HomeValues& values);

// The problem to show at `now`, by a fixed priority (a settings record that cannot be read or
// saved first: nothing else shown is then true, or no change is kept); none when all is well.
std::optional<HomeProblem> currentHomeProblem(const HomeValues& values, Date now);
std::optional<HomeProblem> currentHomeProblem(const TranslationSettingsStore& store, Date now);

// The short relative time after "Last used ": "just now" under a minute (future dates included),
// else the locale's relative phrase in whole words.
std::string lastUsedText(Date date, Date now);

// Sends "problem_shown" at most once per pair of `where` and problem key for as long as this
// object lives (the application keeps one for the whole process).
class ProblemReports {
  public:
    using EventSink =
        std::function<void(const std::string& event, const PropertyValue::Dictionary& properties)>;

    // Whether it was sent now.
    bool reportProblemShown(const HomeProblem& problem, const std::string& where,
                            const EventSink& track);

  private:
    std::set<std::string> sent_;
};

}  // namespace tolvane
