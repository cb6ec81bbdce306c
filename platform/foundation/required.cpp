/*
 * Writes the missing dependency's name to standard error, then aborts so that no caller continues.
 */
#include "platform/foundation/required.h"

#include <cstdio>
#include <cstdlib>

namespace tolvane {

void missingDependency(std::string_view name) {
    // The precision bounds the print, since a string_view need not end in a null byte.
    std::fprintf(stderr, "Missing dependency: %.*s\n", static_cast<int>(name.size()), name.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace tolvane
