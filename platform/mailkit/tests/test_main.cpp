// The view controllers are widgets, so these tests need an application object; they run without a
// display.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/foundation/process_end.h"

static int runTests(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

int main(int argc, char** argv) {
    tolvane::ProcessEnd::finish(runTests(argc, argv));
}
