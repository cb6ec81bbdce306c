// The signals a session, a terminal or Ctrl+C sends end the program through its Quit path, on the
// event loop's thread, instead of killing it.
#include "platform/appkit/end_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <thread>
#include <vector>

#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

TEST(EndSignalsTest, EachEndSignalRunsTheQuitPathOnTheEventLoopsThread) {
    test_support::ensureOffscreenApplication();
    std::vector<int> quits;
    bool onEventLoopThread = true;
    QEventLoop loop;
    EndSignals endSignals([&](int signal) {
        quits.push_back(signal);
        onEventLoopThread = onEventLoopThread && QThread::currentThread() == qApp->thread();
        loop.quit();
    });
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        // From another thread, as the system may deliver it to any thread of the process.
        std::thread([signal] { ::kill(::getpid(), signal); }).join();
        // Bounded: a signal that never arrives fails the test instead of hanging it.
        QTimer::singleShot(30'000, &loop, [&] { loop.exit(1); });
        ASSERT_EQ(loop.exec(), 0) << "the quit path did not run";
    }
    EXPECT_EQ(quits, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
    EXPECT_TRUE(onEventLoopThread);
}

// Once its object is gone (the program ends after its event loop), a signal changes nothing: the
// process is not killed by it.
TEST(EndSignalsTest, ASignalAfterTheEventLoopEndedDoesNotKillTheProcess) {
    test_support::ensureOffscreenApplication();
    {
        EndSignals endSignals([](int) {});
    }
    ASSERT_EQ(::raise(SIGTERM), 0);
    SUCCEED() << "still running";
}

}  // namespace
}  // namespace tolvane
