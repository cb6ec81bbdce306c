#include "app/setup/check_setup_model.h"

#include <algorithm>

#include "app/settings/home_header_model.h"
#include "app/setup/sample_emails.h"
#include "app/setup/setup_texts.h"
#include "platform/foundation/formatters.h"
#include "platform/foundation/operating_system.h"
#include "shared/translation_storage.h"

namespace tolvane {

using PairStatus = TranslationSettingsStore::PairStatus;
using State = CheckRow::State;

const char* symbolName(State state) {
    switch (state) {
        case State::ok:
            return "checkmark.circle.fill";
        case State::warning:
            return "exclamationmark.triangle.fill";
        case State::problem:
            return "xmark.circle.fill";
        case State::running:
            return "";
        case State::info:
            return "play.circle";
    }
    return "";
}

namespace CheckSetup {
namespace {

std::string text(const std::string& key, const std::vector<std::string>& values = {}) {
    return SetupTexts::format(key, values);
}

std::optional<PairStatus> statusOf(const HomeValues& values, const std::string& code) {
    auto it = values.statuses.find(code);
    if (it == values.statuses.end()) return std::nullopt;
    return it->second;
}

// Why the settings file cannot be read; none while it reads. Every other value is then a default
// (the extension's status record lives in the same file), so no row of them is the user's. A
// file that reads but refused the last change still holds the user's values.
std::optional<SettingsFileProblem> unreadableSettingsFile(const HomeValues& values) {
    return SettingsFileProblem::of(values.settingsFileStatus, values.settingsFile);
}

// The settings window's card for the file, word for word. No fix, as the card has none: only the
// user can give the file back.
CheckRow settingsFileRow(const SettingsFileProblem& file) {
    const FixItCardModel card =
        fixItCard(HomeProblem::settingsUnreadable(file), false, false, std::nullopt);
    return {"settingsFile", State::problem, card.title, card.body, std::nullopt};
}

bool isQuiet(Date lastSeen, Date now) {
    return now.timeIntervalSince1970() - lastSeen.timeIntervalSince1970() > mailQuietInterval;
}

CheckRow::Fix reportFix(const char* label, HomeProblem problem, bool dismissFirst) {
    return {text(label), std::move(problem), dismissFirst, std::nullopt};
}

CheckRow systemRow(const Environment& environment) {
    //: Check Setup: the system's name; %lld is its version.
    CheckRow row{"system", State::ok,
                 text(QT_TRANSLATE_NOOP("SetupTexts", "macOS %lld"), {environment.systemName}),
                 std::nullopt, std::nullopt};
    row.detail = environment.inEmailBannerByDefault.value_or(BannerSettings::inEmailBannerByDefault)
                     ? text(
                           //: Check Setup: on a system version where the banner shows inside the
                           //: email.
                           QT_TRANSLATE_NOOP(
                               "SetupTexts",
                               "On this version Tolvane's banner appears inside the email. For "
                               "options, click the extension icon at the top of the email."))
                     //: Check Setup: the system version is fully supported.
                     : text(QT_TRANSLATE_NOOP("SetupTexts", "Fully supported."));
    return row;
}

CheckRow translationRow(const HomeValues& values) {
    if (values.settings.enabled) {
        //: Check Setup: row title while translation is on.
        return {"translation", State::ok,
                text(QT_TRANSLATE_NOOP("SetupTexts", "Translation is on")), std::nullopt,
                std::nullopt};
    }
    //: Check Setup: row title while translation is off.
    return {"translation", State::problem,
            text(QT_TRANSLATE_NOOP("SetupTexts", "Translation is switched off")),
            //: Check Setup: row text while translation is off.
            text(QT_TRANSLATE_NOOP("SetupTexts", "Emails arrive in their original language.")),
            //: Check Setup: button that switches translation on.
            reportFix(QT_TRANSLATE_NOOP("SetupTexts", "Turn On"), HomeProblem::translationOff(),
                      false)};
}

CheckRow mailRow(const HomeValues& values, Date now, const Environment& environment) {
    const auto& lastSeen = values.extensionStatus.lastSeen;
    if (lastSeen && values.mailNeedsRestart) {
        //: Check Setup: row title when Mail needs a restart.
        return {"mail", State::problem,
                text(QT_TRANSLATE_NOOP("SetupTexts", "Restart Mail to keep translating")),
                //: Check Setup: row text when Mail needs a restart.
                text(QT_TRANSLATE_NOOP(
                    "SetupTexts",
                    "Tolvane was updated while Mail was open. Mail uses the new version only "
                    "after a restart.")),
                //: Check Setup: button that quits Mail and opens it again.
                reportFix(QT_TRANSLATE_NOOP("SetupTexts", "Quit and Reopen Mail"),
                          HomeProblem::mailNeedsRestart(), false)};
    }
    if (!lastSeen) {
        //: Check Setup: row title while the extension is off in Mail.
        return {"mail", State::problem,
                text(QT_TRANSLATE_NOOP("SetupTexts", "Tolvane isn't on in Mail yet")),
                //: Check Setup: row text while the extension is off in Mail.
                text(QT_TRANSLATE_NOOP(
                    "SetupTexts",
                    "Mail runs Tolvane only after it's ticked in Mail → Settings → Extensions.")),
                //: Check Setup: button that shows the steps to switch the extension on in Mail.
                reportFix(QT_TRANSLATE_NOOP("SetupTexts", "Show Me How"), HomeProblem::notInMail(),
                          true)};
    }
    if (isQuiet(*lastSeen, now)) {
        return {"mail", State::warning,
                //: Check Setup: row title; %@ is the date Mail last used Tolvane.
                text(QT_TRANSLATE_NOOP("SetupTexts", "Mail hasn't used Tolvane since %@"),
                     {environment.abbreviatedDate(*lastSeen)}),
                //: Check Setup: row text; what to check.
                text(QT_TRANSLATE_NOOP(
                    "SetupTexts",
                    "If you've read email in Mail since then, check that Tolvane is still ticked "
                    "in Mail → Settings → Extensions.")),
                reportFix(QT_TRANSLATE_NOOP("SetupTexts", "Show Me How"), HomeProblem::notInMail(),
                          true)};
    }
    //: Check Setup: row title while all is well.
    return {"mail", State::ok, text(QT_TRANSLATE_NOOP("SetupTexts", "Tolvane is on in Mail")),
            //: Check Setup: row text; %@ says when Mail last used Tolvane.
            text(QT_TRANSLATE_NOOP("SetupTexts", "Last used %@"),
                 {environment.lastUsedText(*lastSeen, now)}),
            std::nullopt};
}

std::optional<CheckRow> languageRow(const HomeValues& values, const std::string& code,
                                    const std::string& baseName, const Environment& environment) {
    const auto status = statusOf(values, code);
    if (!status) return std::nullopt;
    const std::string name = environment.displayName(code);
    const std::string id = "language-" + code;
    switch (*status) {
        case PairStatus::unknown:
        case PairStatus::sameAsBase:
            return std::nullopt;
        case PairStatus::installed:
            //: Check Setup: row title; %@ is a language name.
            return CheckRow{id, State::ok,
                            text(QT_TRANSLATE_NOOP("SetupTexts", "%@ is downloaded"), {name}),
                            std::nullopt, std::nullopt};
        case PairStatus::notDownloaded:
            if (values.downloadingCode == code) {
                //: Check Setup: row title; %@ is a language name.
                return CheckRow{id, State::running,
                                text(QT_TRANSLATE_NOOP("SetupTexts", "%@ is downloading"), {name}),
                                std::nullopt, std::nullopt};
            }
            //: Check Setup: row title; %@ is a language name.
            return CheckRow{
                id, State::problem,
                text(QT_TRANSLATE_NOOP("SetupTexts", "%@ isn't downloaded"), {name}),
                //: Check Setup: row text; %@ is a language name.
                text(QT_TRANSLATE_NOOP(
                         "SetupTexts",
                         "%@ emails stay untranslated until it is. The download takes a "
                         "few minutes."),
                     {name}),
                //: Check Setup: button that downloads a language.
                reportFix(QT_TRANSLATE_NOOP("SetupTexts", "Download"),
                          HomeProblem::notDownloaded(code), false)};
        case PairStatus::unsupported:
            return CheckRow{
                id, State::warning,
                //: Check Setup: the first %@ is a language, the second the language
                //: emails are translated into.
                text(QT_TRANSLATE_NOOP("SetupTexts", "Apple can't translate %@ into %@"),
                     {name, baseName}),
                std::nullopt, std::nullopt};
    }
    return std::nullopt;
}

CheckRow testRow(const HomeValues& values, SetupTest::State test, const Environment& environment) {
    const auto language = testLanguage(values, environment);
    switch (test) {
        case SetupTest::State::notRun:
            if (!language) {
                //: Check Setup: title of the row that tests translation in Mail.
                return {"test", State::info, text(QT_TRANSLATE_NOOP("SetupTexts", "Test in Mail")),
                        //: Check Setup: test row text when no language is downloaded.
                        text(QT_TRANSLATE_NOOP("SetupTexts", "Needs a downloaded language first.")),
                        std::nullopt};
            }
            return {"test", State::info, text(QT_TRANSLATE_NOOP("SetupTexts", "Test in Mail")),
                    //: Check Setup: test row text; %@ is the sample's language.
                    text(QT_TRANSLATE_NOOP(
                             "SetupTexts",
                             "Opens a short sample email in %@ and checks that Mail shows it "
                             "translated."),
                         {environment.displayName(*language)}),
                    //: Check Setup: button that starts the test.
                    CheckRow::Fix{text(QT_TRANSLATE_NOOP("SetupTexts", "Run Test")), std::nullopt,
                                  false, language}};
        case SetupTest::State::running: {
            const bool whenAsked = language && values.settings.mode(*language) ==
                                                   TranslationSettings::LanguageMode::onRequest;
            //: Check Setup: test row title while the test runs.
            return {
                "test", State::running, text(QT_TRANSLATE_NOOP("SetupTexts", "Testing in Mail…")),
                //: Check Setup: test row text while the test runs, for a language set to When I
                //: ask.
                whenAsked
                    ? text(QT_TRANSLATE_NOOP(
                          "SetupTexts",
                          "Mail opens the sample. Click Translate on its banner, or "
                          "Tolvane's icon at the top of the email."))
                    //: Check Setup: test row text while the test runs.
                    : text(QT_TRANSLATE_NOOP("SetupTexts",
                                             "Mail opens the sample. If nothing happens, click the "
                                             "sample email in Mail.")),
                std::nullopt};
        }
        case SetupTest::State::passed:
            //: Check Setup: test row title when the test passed.
            return {"test", State::ok,
                    text(QT_TRANSLATE_NOOP("SetupTexts", "Mail showed the sample translated")),
                    std::nullopt, std::nullopt};
        case SetupTest::State::failed: {
            //: Check Setup: test row title when the test failed.
            CheckRow row{
                "test", State::problem,
                text(QT_TRANSLATE_NOOP("SetupTexts", "Mail didn't show the sample translated")),
                //: Check Setup: test row text when the test failed.
                text(QT_TRANSLATE_NOOP(
                    "SetupTexts",
                    "Click the sample email in Mail. If it still isn't translated, quit "
                    "Mail and open it again, then run the test again.")),
                std::nullopt};
            //: Check Setup: button that runs the test again.
            if (language)
                row.fix = CheckRow::Fix{text(QT_TRANSLATE_NOOP("SetupTexts", "Run Again")),
                                        std::nullopt, false, language};
            return row;
        }
    }
    return {};
}

}  // namespace

Environment Environment::current() {
    Environment environment;
    environment.systemName = OperatingSystem::displayName();
    environment.inEmailBannerByDefault = BannerSettings::defaultUseInEmailBanner();
    environment.displayName = &TranslationSettings::displayName;
    environment.hasSample = &SampleEmails::hasContent;
    environment.abbreviatedDate = &Formatters::abbreviatedDate;
    environment.lastUsedText = &tolvane::lastUsedText;
    return environment;
}

std::optional<std::string> testLanguage(const HomeValues& values, const Environment& environment) {
    std::vector<std::string> kept;
    for (const auto& code : values.settings.activeLanguages()) {
        if (statusOf(values, code) == PairStatus::installed && environment.hasSample(code)) {
            kept.push_back(code);
        }
    }
    if (kept.empty()) return std::nullopt;
    auto automatic = std::find_if(kept.begin(), kept.end(), [&](const std::string& code) {
        return values.settings.mode(code) == TranslationSettings::LanguageMode::automatic;
    });
    return automatic != kept.end() ? *automatic : kept.front();
}

std::vector<std::string> problemCodes(const HomeValues& values, Date now) {
    if (auto file = unreadableSettingsFile(values))
        return {HomeProblem::settingsUnreadable(*file).key()};
    std::vector<std::string> codes;
    if (!values.settings.enabled) codes.push_back("translation_off");
    const auto& lastSeen = values.extensionStatus.lastSeen;
    if (!lastSeen) {
        codes.push_back("not_in_mail");
    } else if (values.mailNeedsRestart) {
        codes.push_back("mail_needs_restart");
    } else if (isQuiet(*lastSeen, now)) {
        codes.push_back("mail_quiet");
    }
    const auto active = values.settings.activeLanguages();
    if (active.empty()) {
        codes.push_back("no_language");
        return codes;
    }
    const bool missing = std::any_of(active.begin(), active.end(), [&](const std::string& code) {
        return statusOf(values, code) == PairStatus::notDownloaded &&
               values.downloadingCode != code;
    });
    if (missing) codes.push_back("not_downloaded");
    const bool unsupported = std::any_of(active.begin(), active.end(), [&](const std::string& c) {
        return statusOf(values, c) == PairStatus::unsupported;
    });
    if (unsupported) codes.push_back("unsupported_pair");
    return codes;
}

std::vector<CheckRow> rows(const HomeValues& values, SetupTest::State test, Date now,
                           const Environment& environment) {
    if (auto file = unreadableSettingsFile(values))
        return {systemRow(environment), settingsFileRow(*file)};
    std::vector<CheckRow> rows{systemRow(environment), translationRow(values),
                               mailRow(values, now, environment)};
    const auto active = values.settings.activeLanguages();
    if (active.empty()) {
        //: Check Setup: row title when no language is set to be translated.
        rows.push_back({"noLanguage", State::problem,
                        text(QT_TRANSLATE_NOOP("SetupTexts", "No language chosen")),
                        //: Check Setup: row text when no language is set to be translated.
                        text(QT_TRANSLATE_NOOP(
                            "SetupTexts",
                            "In the Languages tab, set the languages you get email in to Always "
                            "translate or When I ask.")),
                        std::nullopt});
    }
    const std::string baseName = environment.displayName(values.settings.baseLanguage);
    for (const auto& code : active) {
        if (auto row = languageRow(values, code, baseName, environment)) rows.push_back(*row);
    }
    rows.push_back(testRow(values, test, environment));
    return rows;
}

}  // namespace CheckSetup
}  // namespace tolvane
