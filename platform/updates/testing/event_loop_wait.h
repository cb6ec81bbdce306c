#pragma once

#include <functional>

namespace tolvane::test_support {

// Runs the Qt event loop (and drains the main queue) until `done` holds. The real-time limit is
// only a safety net against a hung test, never part of what a test asserts. Returns `done()`.
bool runEventLoopUntil(const std::function<bool()>& done, double safetySeconds = 30.0);

// Makes the process's QCoreApplication when none exists yet (tests have no main of their own).
void ensureQtApplication();

}  // namespace tolvane::test_support
