// The view controllers are widgets, so these tests need an application object; they run without a
// display. The browser engine of the message view is made ready before it.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "mail_client/message_engine.h"
#include "platform/foundation/process_end.h"

static int runTests(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tolvane::mail_client::MessageEngine::prepare();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

int main(int argc, char** argv) {
    tolvane::ProcessEnd::finish(runTests(argc, argv));
}
