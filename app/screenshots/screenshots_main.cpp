// Renders the application's windows offscreen into PNG files: tolvane-screenshots <folder>.
// Runs in a fresh temporary home so that fixed data, never the user's, is shown.
#include <stdlib.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/screenshots/screenshot.h"
#include "platform/appkit/main_queue_waker.h"
#include "platform/foundation/main_queue.h"

using namespace tolvane;

namespace {

std::filesystem::path makeTemporaryHome() {
    std::string pattern = "/tmp/tolvane-screenshots-XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    const std::filesystem::path root = pattern;
    for (const auto& [name, folder] : {std::pair{"HOME", "home"},
                                       {"XDG_DATA_HOME", "data"},
                                       {"XDG_CONFIG_HOME", "config"},
                                       {"XDG_RUNTIME_DIR", "run"}}) {
        std::filesystem::create_directories(root / folder);
        setenv(name, (root / folder).c_str(), 1);
    }
    setenv("LANG", "en_US.UTF-8", 1);
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path output = argv[1];
    const auto home = makeTemporaryHome();
    if (home.empty()) return 1;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    QApplication::setStyle("Fusion");
    MainQueueWaker::install();

    int status = 0;
    auto shots = shellScreenshots();
    for (auto& shot : onboardingScreenshots()) shots.push_back(std::move(shot));
    for (auto& shot : setupScreenshots()) shots.push_back(std::move(shot));
    for (auto& shot : settingsScreenshots()) shots.push_back(std::move(shot));
    for (const auto& shot : shots) {
        QWidget* widget = shot.build();
        widget->show();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            MainQueue::drain();
        }
        const auto file = output / shot.fileName;
        if (widget->grab().save(QString::fromStdString(file.string()), "PNG")) {
            std::printf("wrote %s\n", file.c_str());
        } else {
            std::fprintf(stderr, "could not write %s\n", file.c_str());
            status = 1;
        }
        delete widget;
        QApplication::processEvents();
        MainQueue::drain();
    }
    MainQueueWaker::uninstall();
    std::error_code error;
    std::filesystem::remove_all(home, error);
    return status;
}
