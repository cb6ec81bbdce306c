#include "platform/translation/apertium_pipeline.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/foundation/process_end.h"

namespace tolvane {
namespace {

// Waits for a process that is not (yet) our child to end: a pidfd becomes readable then.
bool endsWithin(pid_t pid, int milliseconds) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;  // already gone
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, milliseconds);
    ::close(fd);
    return ready == 1;
}

// A stage that never reads its input does not end when the process's end of the pipe closes: the
// process that started it kills it as it ends, whether through its orderly end (which skips the
// exit handlers) or through exit().
class StageEndsWithTheProcess : public ::testing::TestWithParam<bool> {};

TEST_P(StageEndsWithTheProcess, AStageThatNeverReadsItsInputEndsWithTheProcess) {
    const bool orderlyEnd = GetParam();
    // Orphans of the child come to this process, so the stage can be reaped (or killed) here.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        std::string error;
        auto pipeline = ApertiumPipeline::start({{{"/bin/sleep", "600"}}}, &error);
        const pid_t group = pipeline ? pipeline->processGroup() : -1;
        [[maybe_unused]] auto n = ::write(report[1], &group, sizeof group);
        pipeline.release();  // still running when the process ends, as an idle pipeline is
        if (orderlyEnd) ProcessEnd::finish(0, 0);
        std::exit(0);
    }
    ::close(report[1]);
    pid_t group = -1;
    ASSERT_EQ(::read(report[0], &group, sizeof group), static_cast<ssize_t>(sizeof group));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_GT(group, 0);

    const bool ended = endsWithin(group, 10'000);
    if (!ended) ::kill(-group, SIGKILL);
    EXPECT_TRUE(ended) << "the stage outlived the process that started it";
    int stageStatus = 0;
    if (::waitpid(group, &stageStatus, 0) == group) {
        EXPECT_TRUE(WIFSIGNALED(stageStatus));
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

INSTANTIATE_TEST_SUITE_P(ApertiumPipelineTest, StageEndsWithTheProcess, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OrderlyEnd" : "Exit"; });

// A translation still under way when the process ends may start a pipeline after the end stopped
// the running ones: it is stopped as it starts, so no stage is left once the process is gone.
TEST(ApertiumPipelineTest, APipelineStartedAfterTheEndIsStoppedAtOnce) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        std::string error;
        auto running = ApertiumPipeline::start({{{"/bin/sleep", "600"}}}, &error);
        ProcessEnd::endWork(0, nullptr);
        auto late = ApertiumPipeline::start({{{"/bin/sleep", "600"}}}, &error);
        const bool refused = running && !late && error == "the process is ending";
        [[maybe_unused]] auto n = ::write(report[1], &refused, sizeof refused);
        running.release();
        _exit(0);
    }
    ::close(report[1]);
    bool refused = false;
    ASSERT_EQ(::read(report[0], &refused, sizeof refused), static_cast<ssize_t>(sizeof refused));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace tolvane
