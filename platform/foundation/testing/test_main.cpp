// The main of every GoogleTest binary that has no main of its own: it ends the process as the
// programs do (ProcessEnd), so that no test process crashes as it ends with work still running on
// a worker thread.
#include <gtest/gtest.h>

#include "platform/foundation/process_end.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    tolvane::ProcessEnd::finish(RUN_ALL_TESTS());
}
