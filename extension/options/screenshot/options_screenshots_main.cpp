// Renders the options popup offscreen into PNG files: tolvane-options-screenshots <folder>.
// Runs in a fresh temporary home with fixed settings and records, so no user's data is shown and
// nothing leaves the program: no reload is requested, no link opened, no cache touched.
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "extension/options/copy_diagnostics_button.h"
#include "extension/options/translation_options_view.h"
#include "extension/options/translation_options_view_controller.h"
#include "platform/appkit/testing/recording_workspace.h"
#include "platform/appkit/testing/screenshot_program.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/process_end.h"
#include "platform/translation/apertium_translation_service.h"
#include "shared/translation_storage.h"

using namespace tolvane;

namespace {

// Spanish is translated automatically, French, Portuguese and Italian on request, and no language
// is set to never. The poster passed to save only returns true, so no notification goes out.
void saveFixedSettings() {
    auto settings = TranslationSettings::defaultValue();
    settings.baseLanguage = "en";
    // Languages this computer translates into English.
    settings.detectLanguages = {"en", "es", "fr", "pt", "it"};
    settings.translateLanguages = {"es"};
    settings.onRequestLanguages = std::vector<std::string>{"fr", "pt", "it"};
    settings.neverLanguages = std::vector<std::string>{};
    TranslationSettings::save(settings, *TranslationSettings::sharedDefaults(),
                              [](const std::string&) { return true; });
}

// One picture to render. The message becomes the popup's record, and prepare may be null, which
// draws the popup as it opens.
struct Shot {
    std::string fileName;
    nlohmann::json message;
    // Run on the shown popup before it is drawn.
    std::function<void(TranslationOptionsView&)> prepare;
};

}  // namespace

// Returns 0 when each picture was written and 1 when at least one was not; a failed picture does
// not stop the ones after it. If the program could not start, its own exit status is returned and
// nothing is rendered.
static int runProgram(int argc, char** argv) {
    test_support::ScreenshotProgram program(argc, argv);
    if (!program.started()) return program.exitStatus();
    const std::filesystem::path& output = program.output();
    TranslationService::setShared(std::make_shared<ApertiumTranslationService>());
    saveFixedSettings();

    // The services hold plain pointers to these two stores, so they are declared here, outside the
    // loop, and outlive each popup.
    TranslationOverrides emails(TranslationStorage::overridesURL());
    TranslationOverrides senders(TranslationStorage::senderRulesURL());
    // Callbacks not set below stay empty, and calling an empty std::function throws, so a new shot
    // whose steps lead to one needs a stub here.
    OptionsServices services;
    services.defaults = TranslationSettings::sharedDefaults();
    services.postNotification = [](const std::string&) { return true; };
    services.emails = &emails;
    services.senders = &senders;
    services.copyText = [](const std::string&) { return true; };
    services.workspace = std::make_shared<test_support::RecordingWorkspace>();
    services.clock = Clock::shared();

    const nlohmann::json translated = {
        {"key", "mid-4f1c"},      {"sender", "lucia.moreno@example.es"},
        {"plan", "translate:es"}, {"language", "es"},
        {"score", 0.97},          {"translated", true},
        {"lowConfidence", false}, {"cacheKey", "mid-4f1c#9a0b"}};
    // Portuguese is among the on-request languages saved above, so this plan agrees with the
    // settings.
    const nlohmann::json onRequest = {{"key", "mid-7d22"},
                                      {"sender", "joao.pereira@example.pt"},
                                      {"plan", "not_switched_on:pt"},
                                      {"language", "pt"},
                                      {"score", 0.91},
                                      {"translated", false}};
    const std::vector<Shot> shots = {
        {"options-popup-translated.png", translated, nullptr},
        {"options-popup-not-translated.png", onRequest, nullptr},
        {"options-popup-details.png", translated,
         [](TranslationOptionsView& view) { view.setShowDetails(true); }},
    };

    int status = 0;
    for (const auto& shot : shots) {
        // A fresh popup for each shot keeps a state set by prepare, such as opened details, out of
        // the next picture. The false says it was not opened from the banner.
        TranslationOptionsViewController popup(nlohmann::json{{"message", shot.message}}.dump(),
                                               false, services);
        // The view must exist before prepare runs, since optionsView() is dereferenced for it.
        popup.loadViewIfNeeded();
        popup.resize(popup.preferredContentSize());
        if (shot.prepare) shot.prepare(*popup.optionsView());
        popup.show();
        // Handling events can queue work on the main queue and the other way round, so the two
        // take turns. Five rounds is a fixed limit, not a wait until both are idle.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            MainQueue::drain();
        }
        const auto file = output / shot.fileName;
        if (popup.grab().save(QString::fromStdString(file.string()), "PNG")) {
            std::printf("wrote %s\n", file.c_str());
        } else {
            std::fprintf(stderr, "could not write %s\n", file.c_str());
            // Stays 1 even when later pictures are written.
            status = 1;
        }
    }
    return status;
}

int main(int argc, char** argv) {
    // runProgram has returned by the time finish is called, so its popups, stores and screenshot
    // program are already destroyed.
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}
