#include "app/setup/check_setup_model.h"

#include <algorithm>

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

bool isQuiet(Date lastSeen, Date now) {
    return now.timeIntervalSince1970() - lastSeen.timeIntervalSince1970() > mailQuietInterval;
}

CheckRow::Fix reportFix(const char* label, HomeProblem problem, bool dismissFirst) {
    return {text(label), std::move(problem), dismissFirst, std::nullopt};
}

CheckRow systemRow(const Environment& environment) {
    CheckRow row{"system", State::ok, text("macOS %lld", {environment.systemName}), std::nullopt,
                 std::nullopt};
    row.detail = environment.inEmailBannerByDefault.value_or(BannerSettings::inEmailBannerByDefault)
                     ? text(
                           "On this version Tolvane's banner appears inside the email. For "
                           "options, click the extension icon at the top of the email.")
                     : text("Fully supported.");
    return row;
}

CheckRow translationRow(const HomeValues& values) {
    if (values.settings.enabled) {
        return {"translation", State::ok, text("Translation is on"), std::nullopt, std::nullopt};
    }
    return {"translation", State::problem, text("Translation is switched off"),
            text("Emails arrive in their original language."),
            reportFix("Turn On", HomeProblem::translationOff(), false)};
}

CheckRow mailRow(const HomeValues& values, Date now, const Environment& environment) {
    const auto& lastSeen = values.extensionStatus.lastSeen;
    if (lastSeen && values.mailNeedsRestart) {
        return {"mail", State::problem, text("Restart Mail to keep translating"),
                text("Tolvane was updated while Mail was open. Mail uses the new version only "
                     "after a restart."),
                reportFix("Quit and Reopen Mail", HomeProblem::mailNeedsRestart(), false)};
    }
    if (!lastSeen) {
        return {"mail", State::problem, text("Tolvane isn't on in Mail yet"),
                text("Mail runs Tolvane only after it's ticked in Mail → Settings → Extensions."),
                reportFix("Show Me How", HomeProblem::notInMail(), true)};
    }
    if (isQuiet(*lastSeen, now)) {
        return {"mail", State::warning,
                text("Mail hasn't used Tolvane since %@", {environment.abbreviatedDate(*lastSeen)}),
                text("If you've read email in Mail since then, check that Tolvane is still ticked "
                     "in Mail → Settings → Extensions."),
                reportFix("Show Me How", HomeProblem::notInMail(), true)};
    }
    return {"mail", State::ok, text("Tolvane is on in Mail"),
            text("Last used %@", {environment.lastUsedText(*lastSeen, now)}), std::nullopt};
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
            return CheckRow{id, State::ok, text("%@ is downloaded", {name}), std::nullopt,
                            std::nullopt};
        case PairStatus::notDownloaded:
            if (values.downloadingCode == code) {
                return CheckRow{id, State::running, text("%@ is downloading", {name}), std::nullopt,
                                std::nullopt};
            }
            return CheckRow{id, State::problem, text("%@ isn't downloaded", {name}),
                            text("%@ emails stay untranslated until it is. The download takes a "
                                 "few minutes.",
                                 {name}),
                            reportFix("Download", HomeProblem::notDownloaded(code), false)};
        case PairStatus::unsupported:
            return CheckRow{id, State::warning,
                            text("Apple can't translate %@ into %@", {name, baseName}),
                            std::nullopt, std::nullopt};
    }
    return std::nullopt;
}

CheckRow testRow(const HomeValues& values, SetupTest::State test, const Environment& environment) {
    const auto language = testLanguage(values, environment);
    switch (test) {
        case SetupTest::State::notRun:
            if (!language) {
                return {"test", State::info, text("Test in Mail"),
                        text("Needs a downloaded language first."), std::nullopt};
            }
            return {"test", State::info, text("Test in Mail"),
                    text("Opens a short sample email in %@ and checks that Mail shows it "
                         "translated.",
                         {environment.displayName(*language)}),
                    CheckRow::Fix{text("Run Test"), std::nullopt, false, language}};
        case SetupTest::State::running: {
            const bool whenAsked = language && values.settings.mode(*language) ==
                                                   TranslationSettings::LanguageMode::onRequest;
            return {"test", State::running, text("Testing in Mail…"),
                    whenAsked ? text("Mail opens the sample. Click Translate on its banner, or "
                                     "Tolvane's icon at the top of the email.")
                              : text("Mail opens the sample. If nothing happens, click the "
                                     "sample email in Mail."),
                    std::nullopt};
        }
        case SetupTest::State::passed:
            return {"test", State::ok, text("Mail showed the sample translated"), std::nullopt,
                    std::nullopt};
        case SetupTest::State::failed: {
            CheckRow row{"test", State::problem, text("Mail didn't show the sample translated"),
                         text("Click the sample email in Mail. If it still isn't translated, quit "
                              "Mail and open it again, then run the test again."),
                         std::nullopt};
            if (language) row.fix = CheckRow::Fix{text("Run Again"), std::nullopt, false, language};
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
    std::vector<CheckRow> rows{systemRow(environment), translationRow(values),
                               mailRow(values, now, environment)};
    const auto active = values.settings.activeLanguages();
    if (active.empty()) {
        rows.push_back({"noLanguage", State::problem, text("No language chosen"),
                        text("In the Languages tab, set the languages you get email in to Always "
                             "translate or When I ask."),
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
