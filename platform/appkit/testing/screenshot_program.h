#pragma once

// The start every screenshot program shares: `<program> <output folder>`, a fresh temporary home
// (English texts) so that fixed data, never the user's, is shown, and a Qt application on the
// offscreen platform in the Fusion style. Header-only:
//
//     tolvane::test_support::ScreenshotProgram program(argc, argv);
//     if (!program.started()) return program.exitStatus();
#include <stdlib.h>

#include <QApplication>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>

#include "platform/foundation/testing/temp_home.h"

namespace tolvane::test_support {

class ScreenshotProgram {
  public:
    ScreenshotProgram(int& argc, char** argv) {
        if (argc != 2) {
            std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
            exitStatus_ = 2;
            return;
        }
        output_ = argv[1];
        try {
            home_.emplace();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "no temporary home: %s\n", error.what());
            exitStatus_ = 1;
            return;
        }
        home_->setEnvironment("LANG", "en_US.UTF-8");
        home_->setEnvironment("QT_QPA_PLATFORM", "offscreen");
        application_.emplace(argc, argv);
        QApplication::setStyle("Fusion");
    }

    ScreenshotProgram(const ScreenshotProgram&) = delete;
    ScreenshotProgram& operator=(const ScreenshotProgram&) = delete;

    bool started() const { return application_.has_value(); }
    // The status to end with when the program did not start: 2 for wrong arguments, else 1.
    int exitStatus() const { return exitStatus_; }
    const std::filesystem::path& output() const { return output_; }

  private:
    std::filesystem::path output_;
    int exitStatus_ = 0;
    // Declared before the application, so the home outlives it.
    std::optional<TemporaryHome> home_;
    std::optional<QApplication> application_;
};

}  // namespace tolvane::test_support
