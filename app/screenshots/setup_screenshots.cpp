/*
 * Builds the picture of the Check Setup sheet from fixed settings, a fixed extension status and
 * fixed availability answers. The settings and the status are written to the shared record first,
 * then the store is created over it and reloaded, and the sheet is built last. The store lives
 * until the sheet is destroyed.
 */
#include <memory>

#include "app/screenshots/screenshot.h"
#include "app/settings/translation_settings_store.h"
#include "app/setup/check_setup_view.h"
#include "platform/foundation/app_group_container.h"
#include "shared/extension_status.h"
#include "shared/translation_settings.h"

namespace tolvane {

namespace {

using Status = TranslationAvailability::Status;

// The Check Setup sheet of a user whose extension ran three hours ago, with Spanish downloaded
// and another language this computer translates into English not yet.
QWidget* checkSetupSheet() {
    const auto codes = languagesIntoEnglish({"es", "en"}, 3);
    // Spanish and English fill two of the three places, so index 2 is the first other language of
    // the table. French stands in when the table adds none.
    const std::string missing = codes.size() > 2 ? codes[2] : "fr";
    auto shared = UserDefaults::atPath(UserPaths::dataHome() / "shared-check-setup.json");
    TranslationSettings settings = TranslationSettings::defaultValue();
    settings.baseLanguage = "en";
    settings.detectLanguages = {"en", "es", missing};
    settings.translateLanguages = {"es"};
    settings.onRequestLanguages = std::vector<std::string>{missing};
    TranslationSettings::save(settings, *shared, [](const std::string&) { return true; });
    ExtensionStatus status;
    status.lastSeen =
        Date::fromTimeIntervalSince1970(Clock::shared()->now().timeIntervalSince1970() - 3 * 3600);
    const std::string json = *status.toJSON();
    shared->set(ExtensionStatus::defaultsKey, Data(json.begin(), json.end()));

    TranslationSettingsStore::Services services;
    services.clock = Clock::shared();
    services.readStorage = false;
    // Copies the code into the function, because the store keeps calling it after this builder has
    // returned.
    services.askAvailability = [missing](TranslationSettingsStore::PairMap pairs, bool,
                                         auto answer) {
        TranslationSettingsStore::StatusMap result;
        for (const auto& [code, pair] : pairs) {
            result[code] = code == missing ? Status::supported : Status::installed;
        }
        answer(result);
    };
    auto* store = new TranslationSettingsStore(shared, services);
    store->reload();
    CheckSetupView::Services sheetServices;
    sheetServices.clock = Clock::shared();
    auto* sheet = new CheckSetupView(
        *store, [](const HomeProblem&) {}, sheetServices);
    QObject::connect(sheet, &QObject::destroyed, [store] { delete store; });
    return sheet;
}

}  // namespace

std::vector<Screenshot> setupScreenshots() {
    return {
        {"check-setup-sheet.png", [] { return checkSetupSheet(); }},
    };
}

}  // namespace tolvane
