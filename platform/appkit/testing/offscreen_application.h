#pragma once

// The process's QApplication for widget tests, on the offscreen platform so that no display is
// needed. Header-only, for the tests of any Qt folder:
//
//     tolvane::test_support::ensureOffscreenApplication();   // before making any widget
#include <stdlib.h>

#include <QApplication>

namespace tolvane::test_support {

inline QApplication& ensureOffscreenApplication() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "tolvane-tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *application;
}

}  // namespace tolvane::test_support
