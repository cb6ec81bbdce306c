// The signals a session, a terminal or Ctrl+C sends end the program through its Quit path, on the
// event loop's thread, instead of killing it.
#include "platform/appkit/end_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <functional>
#include <thread>
#include <vector>

#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

// Runs the events until `done` holds; false after 30 s (a broken test fails instead of hanging).
// Waits for events rather than polling: the signal's pipe wakes it.
bool runEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(30'000);
    QTimer guard;
    guard.start(100);  // wakes the wait to look at the deadline
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

TEST(EndSignalsTest, EachEndSignalRunsTheQuitPathOnTheEventLoopsThread) {
    test_support::ensureOffscreenApplication();
    std::vector<int> quits;
    bool onEventLoopThread = true;
    EndSignals endSignals([&](int signal) {
        quits.push_back(signal);
        onEventLoopThread = onEventLoopThread && QThread::currentThread() == qApp->thread();
    });
    const std::vector<int> sent = {SIGTERM, SIGHUP, SIGINT};
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(sent[i]);
        // From another thread, as the system may deliver it to any thread of the process.
        std::thread([signal = sent[i]] { ::kill(::getpid(), signal); }).join();
        ASSERT_TRUE(runEventsUntil([&] { return quits.size() == i + 1; }))
            << "the quit path did not run";
    }
    EXPECT_EQ(quits, sent);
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
