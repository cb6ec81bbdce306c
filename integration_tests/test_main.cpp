// The plug-in's views and the mail client's window are widgets, and the plug-in's main queue is
// drained by the host's event loop, so these tests run with an application object, without a
// display.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The mail client's message view draws with the browser engine, which asks for this first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
