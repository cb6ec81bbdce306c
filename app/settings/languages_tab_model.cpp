#include "app/settings/languages_tab_model.h"

#include <algorithm>

#include "app/settings/download_end_text.h"
#include "app/settings/settings_texts.h"

namespace tolvane {

using PairStatus = TranslationSettingsStore::PairStatus;

std::optional<std::string> languageRowDetail(PairStatus status, bool active, bool downloading,
                                             const std::string& baseLanguage) {
    switch (status) {
        case PairStatus::unknown:
            return std::nullopt;
        case PairStatus::installed:
            if (!active) return std::nullopt;
            return SettingsTexts::localized("Downloaded");
        case PairStatus::notDownloaded:
            if (downloading) {
                return SettingsTexts::localized(
                    "Downloading in the background. You can close the download window; this "
                    "updates when it's done.");
            }
            if (!active) return std::nullopt;
            return SettingsTexts::localized("Not downloaded yet; emails stay untranslated");
        case PairStatus::unsupported:
            return SettingsTexts::format("Apple can't translate it into %@",
                                         {TranslationSettings::displayName(baseLanguage)});
        case PairStatus::sameAsBase:
            return SettingsTexts::localized("Base language");
    }
    return std::nullopt;
}

LanguageRowModel languageRow(const std::string& code, const HomeValues& values) {
    LanguageRowModel row;
    row.code = code;
    row.name = TranslationSettings::displayName(code);
    auto found = values.statuses.find(code);
    row.status = found == values.statuses.end() ? PairStatus::unknown : found->second;
    row.mode = values.settings.mode(code);
    const auto active = values.settings.activeLanguages();
    row.active = std::find(active.begin(), active.end(), code) != active.end();
    row.downloading = values.downloadingCode == code;
    row.detail =
        languageRowDetail(row.status, row.active, row.downloading && values.downloadConfirmed,
                          values.settings.baseLanguage);
    // Nothing downloads before the user confirmed; a download that ended without the language
    // says why where it was asked for.
    if (row.downloading && !values.downloadConfirmed) {
        row.detail = SettingsTexts::localized("Confirm the download in its window to start it.");
    } else if (!row.downloading && values.downloadEnd && values.downloadEnd->code == code &&
               row.status == PairStatus::notDownloaded) {
        row.detail = downloadEndText(code, values.downloadEnd->error);
    }
    row.showsDownloadControl = row.status == PairStatus::notDownloaded && row.active;
    row.showsModePicker = row.status != PairStatus::sameAsBase;
    row.modePickerEnabled = row.status != PairStatus::unsupported;
    row.removeEnabled = row.status != PairStatus::sameAsBase;
    row.pickerHelp = SettingsTexts::format("How Tolvane handles %@ emails", {row.name});
    row.removeHelp = SettingsTexts::format("Stop detecting %@", {row.name});
    return row;
}

std::vector<LanguageRowModel> languageRows(const HomeValues& values) {
    std::vector<LanguageRowModel> rows;
    for (const auto& code : values.settings.detectLanguages)
        rows.push_back(languageRow(code, values));
    return rows;
}

std::vector<std::string> languagesFooterTexts(const std::string& baseLanguage) {
    return {
        SettingsTexts::localized(
            "Always translate: emails are translated as they arrive. When I ask: emails stay as "
            "written, with a Translate button on Tolvane's banner. Never translate: no banner; you "
            "can still translate one from Tolvane's icon in Mail. Only languages Apple can "
            "translate are listed."),
        SettingsTexts::localized("Translation runs on this Mac and needs each language downloaded. "
                                 "A download can take several minutes; System Settings shows its "
                                 "progress."),
        SettingsTexts::format("The download window lists both languages of the pair. %@ is "
                              "downloaded once and reused for every language.",
                              {TranslationSettings::displayName(baseLanguage)}),
    };
}

}  // namespace tolvane
