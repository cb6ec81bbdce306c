#pragma once

// The checks of the fuzz targets: a check that fails names its condition on standard error before
// the target aborts, so that a crash report says which promise broke, not only that one did.
#include <cstdio>
#include <cstdlib>

namespace tolvane::test_support {

inline void check(bool holds, const char* condition) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace tolvane::test_support
