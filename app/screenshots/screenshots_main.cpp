// Renders the application's windows offscreen into PNG files: tolvane-screenshots <folder>.
// Runs in a fresh temporary home so that fixed data, never the user's, is shown.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/screenshots/screenshot.h"
#include "platform/appkit/catalogue_translations.h"
#include "platform/appkit/main_queue_waker.h"
#include "platform/appkit/testing/screenshot_program.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/process_end.h"
#include "platform/translation/apertium_translation_service.h"
#include "shared/text_catalogue.h"

using namespace tolvane;

static int runProgram(int argc, char** argv) {
    test_support::ScreenshotProgram program(argc, argv);
    // When the program did not start, nothing has been installed yet, so there is nothing to undo
    // before returning its status.
    if (!program.started()) return program.exitStatus();
    const std::filesystem::path& output = program.output();
    MainQueueWaker::install();
    // The shared service has to be set before the pictures are built, since the main window's
    // builder reads it for its environment.
    TranslationService::setShared(std::make_shared<ApertiumTranslationService>());
    CatalogueTranslations::install();
    TextCatalogue::setLookup(&CatalogueTranslations::lookup);

    int status = 0;
    auto shots = shellScreenshots();
    for (auto& shot : onboardingScreenshots()) shots.push_back(std::move(shot));
    for (auto& shot : setupScreenshots()) shots.push_back(std::move(shot));
    for (auto& shot : settingsScreenshots()) shots.push_back(std::move(shot));
    for (const auto& shot : shots) {
        QWidget* widget = shot.build();
        widget->show();
        // Handling an event can queue work and queued work can post events, so the two are emptied
        // in turn. A block that changes a label in one round, for example, gets its repaint in the
        // next.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            MainQueue::drain();
        }
        const auto file = output / shot.fileName;
        if (widget->grab().save(QString::fromStdString(file.string()), "PNG")) {
            std::printf("wrote %s\n", file.c_str());
        } else {
            std::fprintf(stderr, "could not write %s\n", file.c_str());
            // One failed picture makes the exit status 1, but the loop goes on and the others are
            // still written.
            status = 1;
        }
        delete widget;
        QApplication::processEvents();
        MainQueue::drain();
    }
    MainQueueWaker::uninstall();
    return status;
}

int main(int argc, char** argv) {
    // The program object is local to runProgram, so it is already destroyed when the status is
    // handed on here.
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}
