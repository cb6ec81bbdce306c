#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/settings/home_problem.h"

namespace tolvane {

// One row of the Languages tab, derived from the code and the store's values.
struct LanguageRowModel {
    std::string code;
    std::string name;
    TranslationSettingsStore::PairStatus status = TranslationSettingsStore::PairStatus::unknown;
    // None while the settings file cannot be read: the modes are then the defaults', no one's
    // choice, so the picker shows none as chosen.
    std::optional<TranslationSettings::LanguageMode> mode =
        TranslationSettings::LanguageMode::onRequest;
    bool active = false;
    bool downloading = false;
    std::optional<std::string> detail;
    // The download control: a spinner while the store follows the download, else "Download".
    bool showsDownloadControl = false;
    // "Never translated" stands in for the mode picker of the base language.
    bool showsModePicker = true;
    bool modePickerEnabled = true;
    bool removeEnabled = true;
    std::string pickerHelp;  // "How Tolvane handles French emails"
    std::string removeHelp;  // "Stop detecting French"
    bool operator==(const LanguageRowModel&) const = default;
};

// The detail line under a row's name; none when the row has nothing to add.
std::optional<std::string> languageRowDetail(TranslationSettingsStore::PairStatus status,
                                             bool active, bool downloading,
                                             const std::string& baseLanguage);

LanguageRowModel languageRow(const std::string& code, const HomeValues& values);
// In detection order, one row per language the user chose, per default language that reaches the
// base, and the base language's own row ("Base language", "Never translated", not removable).
std::vector<LanguageRowModel> languageRows(const HomeValues& values);

// The footer's texts, in order (the limits text follows them). The claim that only translatable
// languages are listed is made only while it is true of the rows.
std::vector<std::string> languagesFooterTexts(const HomeValues& values);

}  // namespace tolvane
