#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/home_problem.h"
#include "app/setup/setup_test.h"
#include "platform/foundation/date.h"

namespace tolvane {

// One check of the Check Setup sheet: a state icon, a title, an optional explanation and an
// optional fix button.
struct CheckRow {
    enum class State { ok, warning, problem, running, info };

    // What the fix button does: report a problem to the settings window (after closing the sheet
    // when `dismissFirst`), or run the sample test in a language.
    struct Fix {
        std::string label;
        std::optional<HomeProblem> problem;
        bool dismissFirst = false;
        std::optional<std::string> testLanguage;
        bool operator==(const Fix&) const = default;
    };

    // names the row's widgets: "system", "settingsFile", "translation", "mail", "language-<code>"…
    std::string id;
    State state = State::ok;
    std::string title;
    std::optional<std::string> detail;
    std::optional<Fix> fix;
    bool operator==(const CheckRow&) const = default;
};

// The name of the symbol a state shows ("checkmark.circle.fill", …); empty for the spinner.
const char* symbolName(CheckRow::State state);

// What the sheet shows, as pure functions of the store's values and the test's state.
namespace CheckSetup {

// What the rows need besides the store: the system's name and version, whether the banner sits
// inside the message unless the user chose otherwise, the language names, whether a sample
// message exists for a language, and the date style of the quiet warning.
struct Environment {
    std::string systemName;                      // "Debian GNU/Linux 12 (bookworm)"
    std::optional<bool> inEmailBannerByDefault;  // none: BannerSettings's default
    std::function<std::string(const std::string& code)> displayName;
    std::function<bool(const std::string& code)> hasSample;
    std::function<std::string(Date)> abbreviatedDate;
    std::function<std::string(Date date, Date now)> lastUsedText;

    // The platform's: OperatingSystem::displayName, BannerSettings::defaultUseInEmailBanner,
    // TranslationSettings::displayName,
    // SampleEmails::hasContent, the locale's abbreviated date and lastUsedText.
    static Environment current();
};

// The language the sample test uses: the first installed active language that has a sample and
// is translated automatically, else the first installed one with a sample; none without one.
std::optional<std::string> testLanguage(const HomeValues& values, const Environment& environment);

// "translation_off", "not_in_mail" / "mail_needs_restart" / "mail_quiet", "no_language" or
// "not_downloaded" and "unsupported_pair", each at most once, in that order; "settings_unreadable"
// alone while the settings file cannot be read.
std::vector<std::string> problemCodes(const HomeValues& values, Date now);

// System, translation, mail client, languages, test: in that order. While the settings file
// cannot be read (or is damaged), the system and the file's problem in the settings window
// card's words, as the rest would be told from defaults.
std::vector<CheckRow> rows(const HomeValues& values, SetupTest::State test, Date now,
                           const Environment& environment);

}  // namespace CheckSetup
}  // namespace tolvane
