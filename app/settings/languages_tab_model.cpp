#include "app/settings/languages_tab_model.h"

#include <algorithm>

#include "app/settings/download_end_text.h"
#include "app/settings/settings_texts.h"
#include "shared/language_codes.h"

namespace tolvane {

using PairStatus = TranslationSettingsStore::PairStatus;

std::optional<std::string> languageRowDetail(PairStatus status, bool active, bool downloading,
                                             const std::string& baseLanguage) {
    switch (status) {
        case PairStatus::unknown:
            return std::nullopt;
        case PairStatus::installed:
            // Only a language Tolvane translates is said to be ready: a "Never translate" row, or
            // one left in no list, has nothing to say about its pack.
            if (!active) return std::nullopt;
            //: Languages tab: status of a language that is on the computer.
            return SettingsTexts::localized("Downloaded");
        case PairStatus::notDownloaded:
            if (downloading) {
                //: Languages tab: status of a language that is downloading.
                return SettingsTexts::localized(
                    "Downloading in the background. You can close the download window; this "
                    "updates when it's done.");
            }
            if (!active) return std::nullopt;
            //: Languages tab: status of a language not yet downloaded.
            return SettingsTexts::localized("Not downloaded yet; emails stay untranslated");
        case PairStatus::unsupported:
            //: Languages tab: status; %@ is the language emails are translated into.
            return SettingsTexts::format("Apple can't translate it into %@",
                                         {TranslationSettings::displayName(baseLanguage)});
        case PairStatus::sameAsBase:
            //: Languages tab: marks the language emails are translated into.
            return SettingsTexts::localized("Base language");
    }
    return std::nullopt;
}

namespace {

bool isBaseLanguage(const std::string& code, const std::string& baseLanguage) {
    return TranslationSettings::normalizedLanguage(code) ==
           TranslationSettings::normalizedLanguage(baseLanguage);
}

}  // namespace

LanguageRowModel languageRow(const std::string& code, const HomeValues& values) {
    LanguageRowModel row;
    row.code = code;
    row.name = TranslationSettings::displayName(code);
    auto found = values.statuses.find(code);
    row.status = found == values.statuses.end() ? PairStatus::unknown : found->second;
    // The base language is the base whatever the last status refresh found: the store asks nothing
    // about it, so its row is marked at once, also for a base written with a region ("pt-BR").
    if (isBaseLanguage(code, values.settings.baseLanguage)) row.status = PairStatus::sameAsBase;
    if (values.settingsKnown()) {
        row.mode = values.settings.mode(code);
    } else {
        row.mode.reset();
    }
    const auto active = values.settings.activeLanguages();
    row.active = std::find(active.begin(), active.end(), code) != active.end();
    row.downloading = values.downloadingCode == code;
    row.detail =
        languageRowDetail(row.status, row.active, row.downloading && values.downloadConfirmed,
                          values.settings.baseLanguage);
    // Nothing downloads before the user confirmed; a download that ended without the language
    // says why where it was asked for.
    if (row.downloading && !values.downloadConfirmed) {
        //: Languages tab: a language row while its download waits for the user to confirm it.
        row.detail = SettingsTexts::localized("Confirm the download in its window to start it.");
    } else if (!row.downloading && values.downloadEnd && values.downloadEnd->code == code &&
               row.status == PairStatus::notDownloaded) {
        row.detail = downloadEndText(code, values.downloadEnd->error);
    }
    row.showsDownloadControl = row.status == PairStatus::notDownloaded && row.active;
    row.showsModePicker = row.status != PairStatus::sameAsBase;
    row.modePickerEnabled = row.status != PairStatus::unsupported;
    row.removeEnabled = row.status != PairStatus::sameAsBase;
    //: Languages tab: accessible name of a language's choice; %@ is the language.
    row.pickerHelp = SettingsTexts::format("How Tolvane handles %@ emails", {row.name});
    //: Languages tab: button that removes a language; %@ is the language.
    row.removeHelp = SettingsTexts::format("Stop detecting %@", {row.name});
    return row;
}

namespace {

bool contains(const std::vector<std::string>& list, const std::string& code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

bool reachesBase(const std::string& code, const std::string& baseLanguage) {
    return TranslationSettings::supportedTranslationLanguages(baseLanguage)
        .contains(LanguageCodes::serviceForm(code));
}

// The languages the user chose (given a mode, or added) are always rows; a default language only
// when it reaches the base. A default one that does not stays detected, so that its e-mail is told
// apart and its banner says it cannot be translated, but its row would offer choices that do
// nothing. The base language is a row of its own, marked as the base: its e-mail is detected so
// that it is left as written.
bool isListed(const std::string& code, const TranslationSettings& settings) {
    if (isBaseLanguage(code, settings.baseLanguage)) return true;
    const bool chosen =
        !contains(TranslationSettings::defaultDetectLanguages(), code) ||
        contains(settings.translateLanguages, code) ||
        contains(settings.onRequestLanguages.value_or(std::vector<std::string>{}), code) ||
        contains(settings.neverLanguages.value_or(std::vector<std::string>{}), code);
    return chosen || reachesBase(code, settings.baseLanguage);
}

}  // namespace

std::vector<LanguageRowModel> languageRows(const HomeValues& values) {
    std::vector<LanguageRowModel> rows;
    for (const auto& code : values.settings.detectLanguages) {
        if (isListed(code, values.settings)) rows.push_back(languageRow(code, values));
    }
    return rows;
}

std::vector<std::string> languagesFooterTexts(const HomeValues& values) {
    const std::string& baseLanguage = values.settings.baseLanguage;
    const auto rows = languageRows(values);
    // The base language's row is listed to say it is never translated, not as a translatable one.
    const bool everyRowTranslatable = std::ranges::all_of(rows, [&](const LanguageRowModel& row) {
        return row.status == PairStatus::sameAsBase ||
               (row.status != PairStatus::unsupported && reachesBase(row.code, baseLanguage));
    });
    return {
        everyRowTranslatable
            //: Languages tab footer explaining the three choices; names the translation engine.
            ? SettingsTexts::localized(
                  "Always translate: emails are translated as they arrive. When I ask: emails stay "
                  "as written, with a Translate button on Tolvane's banner. Never translate: no "
                  "banner; you can still translate one from Tolvane's icon in Mail. Only "
                  "languages Apple can translate are listed.")
            // A language chosen before the base language changed may not reach the new one: its
            // row says so, and the footer must not claim otherwise.
            :  //: Languages tab footer explaining the three choices, when some chosen language is
               //: not offered.
            SettingsTexts::localized(
                "Always translate: emails are translated as they arrive. When I ask: emails stay "
                "as written, with a Translate button on Tolvane's banner. Never translate: no "
                "banner; you can still translate one from Tolvane's icon in Mail."),
        //: Languages tab footer on downloads; names where the download progress shows.
        SettingsTexts::localized("Translation runs on this Mac and needs each language downloaded. "
                                 "A download can take several minutes; System Settings shows its "
                                 "progress."),
        //: Languages tab footer; %@ is the language downloaded once with every pair.
        SettingsTexts::format("The download window lists both languages of the pair. %@ is "
                              "downloaded once and reused for every language.",
                              {TranslationSettings::displayName(baseLanguage)}),
    };
}

}  // namespace tolvane
