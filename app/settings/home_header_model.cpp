#include "app/settings/home_header_model.h"

#include "app/settings/download_end_text.h"
#include "app/settings/settings_file_refusal_text.h"
#include "app/settings/settings_texts.h"
#include "platform/foundation/formatters.h"

namespace tolvane {

using PairStatus = TranslationSettingsStore::PairStatus;

namespace {

// While the settings record cannot be read, the values are defaults: a tile says so rather than
// claim "Not in Mail yet" or "0 emails".
std::optional<StatusTileModel> unknownTile(const HomeValues& values, const char* symbol) {
    if (values.settingsKnown()) return std::nullopt;
    //: Settings window header: a status tile while the settings file can't be read.
    return StatusTileModel{symbol, Tint::secondary, SettingsTexts::localized("Unknown"),
                           //: Settings window header: under "Unknown" while the settings file
                           //: can't be read.
                           SettingsTexts::localized("Settings can't be read")};
}

}  // namespace

StatusTileModel mailTile(const HomeValues& values, Date now) {
    if (auto unknown = unknownTile(values, "questionmark.circle")) return *unknown;
    if (!values.settings.enabled) {
        //: Settings window header: status while translation is off.
        return {"pause.circle.fill", Tint::secondary, SettingsTexts::localized("Paused"),
                //: Settings window: headline while translation is switched off.
                SettingsTexts::localized("Translation is switched off")};
    }
    if (values.mailNeedsRestart) {
        return {"exclamationmark.circle.fill", Tint::orange,
                //: Settings window header: status when Mail needs a restart.
                SettingsTexts::localized("Restart Mail"),
                //: Settings window header: detail when Mail needs a restart.
                SettingsTexts::localized("Tolvane was updated")};
    }
    const auto& lastSeen = values.extensionStatus.lastSeen;
    if (!lastSeen) {
        return {"exclamationmark.circle.fill", Tint::orange,
                //: Settings window header: status while the extension is off in Mail.
                SettingsTexts::localized("Not in Mail yet"),
                //: Settings window header: detail while the extension is off in Mail.
                SettingsTexts::localized("Turn it on in Mail's settings")};
    }
    const std::string caption =
        //: Settings window header: %@ says when Mail last used Tolvane (for example "2 hours ago").
        SettingsTexts::format("Last used %@", {lastUsedText(*lastSeen, now)});
    if (now.timeIntervalSince(*lastSeen) > mailQuietInterval) {
        return {"exclamationmark.circle.fill", Tint::orange,
                //: Settings window header: status while all is well.
                SettingsTexts::localized("Active in Mail"), caption};
    }
    return {"checkmark.circle.fill", Tint::green, SettingsTexts::localized("Active in Mail"),
            caption};
}

StatusTileModel languagesTile(const HomeValues& values) {
    if (auto unknown = unknownTile(values, "globe")) return *unknown;
    const auto languages = languagesNeedingAttention(values);
    if (languages.empty()) {
        //: Settings window header: no language is set to be translated.
        return {"globe", Tint::secondary, SettingsTexts::localized("None"),
                //: Settings window: headline when no language is set to be translated.
                SettingsTexts::localized("No language chosen")};
    }
    int64_t ready = 0;
    for (const auto& code : languages) {
        auto found = values.statuses.find(code);
        if (found != values.statuses.end() && found->second == PairStatus::installed) ++ready;
    }
    const auto total = static_cast<int64_t>(languages.size());
    return {"globe", ready == total ? Tint::green : Tint::orange,
            //: Settings window header: the first %lld is how many languages are ready, the second
            //: how many are chosen.
            SettingsTexts::format("%lld of %lld",
                                  {Formatters::integer(ready), Formatters::integer(total)}),
            //: Settings window header: follows "3 of 4".
            SettingsTexts::localized("languages ready")};
}

StatusTileModel monthTile(const HomeValues& values, Date now) {
    if (auto unknown = unknownTile(values, "envelope.badge")) return *unknown;
    const auto count = values.extensionStatus.translationsInMonth(now);
    return {"envelope.badge", Tint::accent, Formatters::integer(count),
            //: Settings window header: follows a number other than 1.
            SettingsTexts::plural("emails translated this month", count)};
}

FixItCardModel fixItCard(const HomeProblem& problem, bool restartingMail, bool restartNeedsUser,
                         const std::optional<TranslationSettingsStore::DownloadEnd>& downloadEnd) {
    using Case = HomeProblem::Case;
    const auto name = [&] { return TranslationSettings::displayName(problem.code); };
    switch (problem.kind) {
        case Case::mailQuiet:
            //: Settings window problem card; %@ is the date Mail last used Tolvane.
            return {SettingsTexts::format(
                        "Mail hasn't used Tolvane since %@",
                        {Formatters::abbreviatedDate(problem.lastSeen.value_or(Date()))}),
                    //: Settings window problem card: what to check.
                    SettingsTexts::localized(
                        "If you've read email in Mail since then, check that Tolvane is still "
                        "ticked in Mail → Settings → Extensions."),
                    //: Button that shows the steps to switch the extension on in Mail.
                    SettingsTexts::localized("Show Me How"),
                    {}};
        case Case::notDownloaded:
            //: Problem card title; %@ is a language name.
            return {SettingsTexts::format("%@ isn't downloaded", {name()}),
                    downloadEnd && downloadEnd->code == problem.code
                        ? downloadEndText(problem.code, downloadEnd->error)
                        :  //: Problem card text; %@ is a language name.
                        SettingsTexts::format("%@ emails stay untranslated until it is. The "
                                              "download takes a few minutes.",
                                              {name()}),
                    //: Button that downloads a language.
                    SettingsTexts::localized("Download"),
                    {}};
        case Case::translationOff:
            return {SettingsTexts::localized("Translation is switched off"),
                    //: Problem card text while translation is off.
                    SettingsTexts::localized("Emails arrive in their original language."),
                    //: Button that switches translation on.
                    SettingsTexts::localized("Turn On"),
                    {}};
        case Case::notInMail:
            //: Problem card title while the extension is off in Mail.
            return {SettingsTexts::localized("Tolvane isn't on in Mail yet"),
                    //: Problem card text while the extension is off in Mail.
                    SettingsTexts::localized("Mail runs Tolvane only after it's ticked in Mail → "
                                             "Settings → Extensions."),
                    SettingsTexts::localized("Show Me How"),
                    {}};
        case Case::settingsUnreadable: {
            const SettingsFileProblem& file = problem.settingsFile;
            if (file.readable()) {
                //: Problem card title when a change could not be written to the settings file.
                const std::string title =
                    SettingsTexts::localized("Tolvane couldn't save your change");
                if (file.outOfSpace()) {
                    return {title,
                            //: Problem card text when the disk is full; the first %@ is the
                            //: settings file's path, the second the system's reason (for example
                            //: "No space left on device").
                            SettingsTexts::format(
                                "%@ couldn't be written (%@), so your last change wasn't saved. "
                                "The file is kept as it is, with the settings shown here. Free "
                                "some space on its disk, then make the change again.",
                                {file.file, file.reason}),
                            {},
                            {}};
                }
                if (auto body = settingsFileRefusalText(file)) return {title, *body, {}, {}};
                return {title,
                        //: Problem card text when the settings file can't be written; the first
                        //: %@ is its path, the second the system's reason (for example
                        //: "Read-only file system" or "Permission denied").
                        SettingsTexts::format(
                            "%@ couldn't be written (%@), so your last change wasn't saved. The "
                            "file is kept as it is, with the settings shown here. Give your user "
                            "account write rights to the file and its folder (for example: chown "
                            "your name, chmod 600 the file and 700 the folder), then make the "
                            "change again.",
                            {file.file, file.reason}),
                        {},
                        {}};
            }
            //: Problem card title when the settings file can't be read.
            const std::string title = SettingsTexts::localized("Tolvane can't read its settings");
            if (file.damagedThroughLink()) {
                return {title,
                        //: Problem card text when the settings file is a link to a damaged file
                        //: (not valid JSON), kept in another folder; %1$@ is the link's path, %2$@
                        //: the path of the file it points to, %3$@ the path to move that file to.
                        //: "{}" is typed as it is: an empty set of settings.
                        SettingsTexts::format(
                            "%1$@ is a link to %2$@, which is damaged: it doesn't hold settings "
                            "Tolvane can read. It is kept as it is, and no change can be saved "
                            "until it reads again. To start afresh, move %2$@ aside (for example "
                            "to %3$@) and put a file holding only {} in its place: Tolvane makes "
                            "new settings in it and keeps the link. To keep your choices, repair "
                            "its JSON. Tolvane picks it up by itself.",
                            {file.file, file.linkedFile, file.asidePath()}),
                        {},
                        {}};
            }
            if (file.damaged()) {
                return {title,
                        //: Problem card text when the settings file is damaged (not valid JSON);
                        //: the first %@ is the file's path, the second the path to move it to.
                        SettingsTexts::format(
                            "%@ is damaged: it doesn't hold settings Tolvane can read. It is kept "
                            "as it is, and no change can be saved until it reads again. To start "
                            "afresh, move it aside (for example to %@) and Tolvane makes new "
                            "settings; to keep your choices, repair its JSON. Tolvane picks it up "
                            "by itself.",
                            {file.file, file.asidePath()}),
                        {},
                        {}};
            }
            return {title,
                    //: Problem card text; the first %@ is the settings file's path, the second
                    //: the system's reason (for example "Permission denied").
                    SettingsTexts::format(
                        "%@ can't be read (%@). It is kept as it is, and no change can be saved "
                        "until it reads again. Make the file readable and writable for your user "
                        "account (for example: chown your name and chmod 600); Tolvane picks it "
                        "up by itself.",
                        {file.file, file.reason}),
                    {},
                    {}};
        }
        case Case::mailNeedsRestart: {
            FixItCardModel card{
                //: Problem card title when Mail needs a restart.
                SettingsTexts::localized("Restart Mail to keep translating"),
                restartNeedsUser
                    //: Problem card help when Mail cannot be restarted automatically; names the
                    //: quit key.
                    ? SettingsTexts::localized("Quit Mail with ⌘Q, then open it again.")
                    :  //: Problem card text when Mail needs a restart.
                    SettingsTexts::localized(
                        "Tolvane was updated while Mail was open. Mail uses the new version "
                        "only after a restart."),
                //: Button that quits Mail and opens it again.
                SettingsTexts::localized("Quit and Reopen Mail"),
                {}};
            if (restartingMail) {
                card.button.clear();
                //: Shown while Mail is being restarted.
                card.progress = SettingsTexts::localized("Restarting Mail…");
            }
            return card;
        }
    }
    return {};
}

}  // namespace tolvane
