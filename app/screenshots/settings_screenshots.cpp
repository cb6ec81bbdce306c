#include <QMainWindow>
#include <fstream>
#include <memory>

#include "app/screenshots/screenshot.h"
#include "app/settings/add_language_sheet.h"
#include "app/settings/translation_settings_store.h"
#include "app/settings/translation_settings_view.h"
#include "platform/foundation/app_group_container.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/main_queue.h"
#include "shared/extension_status.h"
#include "shared/translation_overrides.h"
#include "shared/translation_storage.h"

namespace tolvane {

namespace {

const Date now = Date::fromTimeIntervalSince1970(1'800'000'000);  // 15 January 2027

// What the settings pictures show: French, Spanish and two more languages this computer
// translates into English, as the route table offers them, with English as the base.
struct PictureLanguages {
    std::string missing;    // always translated, its pack not downloaded in the problem picture
    std::string onRequest;  // translated when the user asks
    std::vector<std::string> chosen;
};

PictureLanguages pictureLanguages() {
    const auto codes = languagesIntoEnglish({"fr", "es", "en"}, 5);
    PictureLanguages languages;
    languages.missing = codes.size() > 3 ? codes[3] : "pt";
    languages.onRequest = codes.size() > 4 ? codes[4] : "it";
    languages.chosen = {"fr", languages.missing, "es", languages.onRequest, "en"};
    return languages;
}

// The settings window of a user who reads French, Spanish and two other languages in English:
// the extension ran two hours ago and translated 128 e-mails this month; in the problem picture
// one language's pack is missing and Spanish is downloading; two sender rules and saved results
// on disk.
QWidget* settingsWindow(TranslationSettingsView::HomeTab tab, bool problem) {
    const PictureLanguages languages = pictureLanguages();
    auto shared = UserDefaults::atPath(UserPaths::dataHome() / "settings-shared.json");
    TranslationSettings settings = TranslationSettings::defaultValue();
    settings.baseLanguage = "en";
    settings.detectLanguages = languages.chosen;
    settings.translateLanguages = {"fr", languages.missing, "es", "en"};
    settings.onRequestLanguages = std::vector<std::string>{languages.onRequest};
    TranslationSettings::save(settings, *shared);
    ExtensionStatus status;
    status.lastSeen = now.addingTimeInterval(-2 * 3600);
    status.month = "2027-01";
    status.monthCount = 128;
    if (auto json = status.toJSON())
        shared->set(ExtensionStatus::defaultsKey, PropertyValue(Data(json->begin(), json->end())));

    TranslationOverride always;
    always.mode = TranslationOverride::Mode::always;
    TranslationOverride never;
    never.mode = TranslationOverride::Mode::never;
    TranslationOverrides::senders().set(always, "lucia@example.es");
    TranslationOverrides::senders().set(never, "newsletter@example.fr");
    if (auto cache = TranslationStorage::cacheDirectory())
        std::ofstream(*cache / "saved.json") << std::string(48'000, ' ');

    TranslationSettingsStore::Services services;
    services.clock = std::make_shared<FakeClock>(now);
    services.askAvailability = [problem, missing = languages.missing](
                                   TranslationSettingsStore::PairMap pairs, bool, auto answer) {
        TranslationSettingsStore::StatusMap result;
        for (const auto& [code, pair] : pairs) {
            result[code] = (problem && (code == missing || code == "es"))
                               ? TranslationAvailability::Status::supported
                               : TranslationAvailability::Status::installed;
        }
        MainQueue::queue()->async([answer, result] { answer(result); });
    };
    services.supportedLanguages = [chosen = languages.chosen] { return chosen; };
    auto* store = new TranslationSettingsStore(shared, services);
    if (problem) store->startDownload("es", "settings");

    TranslationSettingsView::Services window;
    window.about.channel = AppInfo::Channel::local;
    window.about.versionString = "1.0 (1)";
    window.summaryLine = "Tolvane 1.0 (1), " + AppInfo::displayName(AppInfo::Channel::local);
    window.checkSetup = [](QWidget*, std::function<void(HomeProblem)>) { return nullptr; };
    auto* view = new TranslationSettingsView(*store, window);
    view->setTab(tab);
    QObject::connect(view, &QObject::destroyed, [store] { delete store; });
    return mainWindowShowing(view);
}

}  // namespace

std::vector<Screenshot> settingsScreenshots() {
    using Tab = TranslationSettingsView::HomeTab;
    return {
        {"settings-window.png", [] { return settingsWindow(Tab::settings, false); }},
        {"settings-window-languages.png", [] { return settingsWindow(Tab::languages, true); }},
        {"add-language-sheet.png",
         []() -> QWidget* {
             const auto chosen = pictureLanguages().chosen;
             return new AddLanguageSheet("en", {chosen.begin(), chosen.end()}, nullptr);
         }},
    };
}

}  // namespace tolvane
