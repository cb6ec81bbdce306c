#pragma once

// The process's Qt application for these tests: a QApplication on the offscreen platform (menu
// actions and dialogs need one), made only when no application object exists yet.
#include <stdlib.h>

#include <QApplication>

namespace tolvane::test_support {

inline void ensureShellTestApplication() {
    if (QCoreApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "tolvane-tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}  // namespace tolvane::test_support
