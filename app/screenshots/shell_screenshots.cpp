/*
 * Builds the pictures of the main window and holds two helpers that the other picture lists share:
 * one opens a window around a given widget, the other picks languages from the route table. The
 * main window's picture runs a real TolvaneApp over an environment made here, with its own
 * records, a workspace that opens nothing and an updater without a configuration. In both kinds of
 * window the object behind it is allocated here and deleted by the window's destroyed signal, so a
 * caller has only the window to delete.
 */
#include <QMainWindow>
#include <algorithm>
#include <memory>

#include "app/onboarding/onboarding_state.h"
#include "app/screenshots/screenshot.h"
#include "app/shell/background_launcher.h"
#include "app/shell/check_for_updates_command.h"
#include "app/shell/tolvane_app.h"
#include "app/shell/tolvane_settings_root_view.h"
#include "app/shell/updater.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window_group.h"
#include "platform/appkit/workspace.h"
#include "platform/foundation/app_group_container.h"
#include "platform/foundation/bundle.h"
#include "platform/servicemanagement/login_item_service.h"
#include "platform/translation/translation_service.h"
#include "platform/updates/standard_updater_controller.h"
#include "platform/updates/update_configuration.h"
#include "shared/app_info.h"
#include "shared/translation_settings.h"

namespace tolvane {

namespace {

// A workspace that opens nothing: pictures never start programs.
class InertWorkspace : public Workspace {
  public:
    // Every request reports failure, so a caller is never told that something was opened.
    bool openURL(const std::string&) override { return false; }
    bool openFile(const std::filesystem::path&) override { return false; }
    bool openApplication(const std::filesystem::path&) override { return false; }
    bool launch(const std::string&, const std::vector<std::string>&) override { return false; }
    bool canLaunch(const std::string&) const override { return false; }
    std::vector<RunningApplication> runningApplications() const override { return {}; }
};

// The application as a user who finished the first run sees it, in the temporary home the program
// made, kept alive as long as the picture's window.
QWidget* mainWindow(bool onboardingFinished) {
    auto defaults = UserDefaults::atPath(UserPaths::configHome() / "tolvane" / "app.json");
    auto shared = UserDefaults::atPath(UserPaths::dataHome() / "shared.json");
    // Both pictures use the same file. The finished one is listed first and saves its state there,
    // so without this removal the first-run picture would find the step already done.
    defaults->remove(OnboardingState::defaultsKey);
    if (onboardingFinished) {
        OnboardingState state;
        state.step = OnboardingState::Step::done;
        state.completedAt = Date::fromTimeIntervalSince1970(1'800'000'000);
        state.save(*defaults);
    }
    TranslationSettings settings = TranslationSettings::defaultValue();
    settings.baseLanguage = "en";
    TranslationSettings::save(settings, *shared);

    auto workspace = std::make_shared<InertWorkspace>();
    TolvaneApp::Environment environment;
    environment.clock = Clock::shared();
    environment.translationService = TranslationService::shared();
    environment.defaults = defaults;
    environment.shared = shared;
    environment.workspace = workspace;
    environment.loginItems = std::make_shared<LoginItemService>(LoginItemService::mainApp());
    // The menu as the program builds it, over an updater that has no feed and no key whatever the
    // build says, so a picture never checks for updates.
    StandardUpdaterController::Dependencies updates;
    updates.clock = Clock::shared();
    auto updater = std::make_shared<Updater>(StandardUpdaterController::make(std::move(updates)),
                                             UpdateConfiguration{}, Updater::Hooks{});
    // The command holds a share of the updater, because makeAction gets only a reference and the
    // local pointer ends with this function.
    environment.commandsAfterAbout.push_back([updater](QObject* parent) -> QAction* {
        return CheckForUpdatesCommand::makeAction(*updater, parent);
    });
    auto* app = new TolvaneApp(std::move(environment));
    // Has to come before the window opens, so that the window is built with the setting already
    // applied.
    app->launcher().applyDefaultOnce();  // on, as after a first start
    QMainWindow* window = app->windowGroup().openWindow();
    // Only the window is returned, so its end is the one moment at which the application object
    // can be released.
    QObject::connect(window, &QObject::destroyed, [app] { delete app; });
    return window;
}

}  // namespace

QWidget* mainWindowShowing(QWidget* content) {
    // The root view's minimum, and the window group's own opening.
    content->setMinimumSize(TolvaneSettingsRootView::minimumWidth,
                            TolvaneSettingsRootView::minimumHeight);
    // The function gives the same widget on every call, so this group can serve one window only; a
    // second would be given content already in use.
    auto* group = new WindowGroup("Tolvane", [content] { return content; });
    QMainWindow* window = group->openWindow();
    QObject::connect(window, &QObject::destroyed, [group] { delete group; });
    return window;
}

// The first codes count towards the total and are neither checked against the table nor cut. Three
// first codes with a count of 5 leave room for two from the table, and a first list longer than
// the count comes back whole.
std::vector<std::string> languagesIntoEnglish(const std::vector<std::string>& first,
                                              std::size_t count) {
    std::vector<std::string> codes = first;
    for (const auto& code : TranslationSettings::offeredLanguages("en")) {
        if (codes.size() >= count) break;
        // A code already in the list is skipped without using up a place, so a first language that
        // the table also offers appears once.
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    return codes;
}

// The finished state comes before the first run, and each entry clears the saved state itself, so
// either can also be built alone.
std::vector<Screenshot> shellScreenshots() {
    return {
        {"main-window.png", [] { return mainWindow(true); }},
        {"main-window-first-run.png", [] { return mainWindow(false); }},
    };
}

}  // namespace tolvane
