#pragma once

// Waits in a test whose process holds the browser engine, with the event loop running as the
// program's does. Header-only, for tests.
//
// The engine's own work on the user-interface thread comes as one posted event per task, each
// posting the next. QTest::qWaitFor handles the events already posted, sleeps 10 ms and asks its
// predicate again, so the engine gets through about one task per turn: a page that loads in a
// tenth of a second in the program took seconds there, and tens of seconds on a busy machine,
// where a wait then ran out as if the page had never come.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace tolvane::mail_client::testing {

// Whether `predicate` came to hold within `timeoutMs`, asked every 10 ms while the event loop
// runs in between. A predicate may itself wait on the event loop (a question to a page): it is
// never asked again before its last answer. Objects given up before the wait (a window closed
// that deletes itself) are deleted before each question, as QTest::qWaitFor does: a loop inside
// the test's own turn would otherwise keep them.
template <typename Predicate>
[[nodiscard]] bool waitUntil(Predicate predicate, int timeoutMs = 5000) {
    if (predicate()) return true;
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer ask;
    ask.setSingleShot(true);
    ask.setInterval(10);
    bool held = false;
    QObject::connect(&ask, &QTimer::timeout, &loop, [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        held = predicate();
        if (held || deadline.hasExpired()) {
            loop.quit();
            return;
        }
        ask.start();
    });
    ask.start();
    loop.exec();
    if (held) return true;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return predicate();
}

}  // namespace tolvane::mail_client::testing
