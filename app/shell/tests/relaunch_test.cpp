// A relaunch with two real processes: the running copy starts the program again and quits; the
// new copy must become the one running instance, not hand its start to the copy that is quitting.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/appkit/instance_channel.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

class RelaunchTest : public ::testing::Test {
  protected:
    void SetUp() override { test_support::ensureOffscreenApplication(); }

    void TearDown() override {
        // The relaunched copy is not our child: it is asked to go, and ended by its id if it
        // does not.
        if (path) {
            InstanceChannel::send(*path, InstanceMessage{false, {"tolvane://quit"}}, 2000);
        }
        for (const auto& [outcome, pid] : lines()) {
            if (outcome != "primary" || pid == firstPid) continue;
            const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
            if (handle < 0) continue;  // gone already
            pollfd ended{handle, POLLIN, 0};
            if (poll(&ended, 1, 5000) != 1) kill(pid, SIGKILL);
            close(handle);
        }
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(5000);
        }
    }

    std::vector<std::pair<std::string, pid_t>> lines() const {
        std::vector<std::pair<std::string, pid_t>> result;
        std::ifstream log(home.root() / "log");
        std::string outcome;
        long pid = 0;
        while (log >> outcome >> pid) result.emplace_back(outcome, static_cast<pid_t>(pid));
        return result;
    }

    // Waits until the log holds `count` lines, for at most 20 s.
    bool waitForLines(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (lines().size() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            first.waitForFinished(50);
        }
        return true;
    }

    test_support::TemporaryHome home;
    std::optional<std::filesystem::path> path =
        InstanceChannel::socketPath("app.tolvane.relaunch-probe");
    QProcess first;
    pid_t firstPid = 0;
};

TEST_F(RelaunchTest, AfterARelaunchExactlyTheNewCopyRunsAndAnswers) {
    ASSERT_TRUE(path);
    first.start(TOLVANE_RELAUNCH_PROBE, {QString::fromStdString(home.root().string())});
    ASSERT_TRUE(first.waitForStarted(10000));
    firstPid = static_cast<pid_t>(first.processId());
    ASSERT_TRUE(waitForLines(2));
    // The first copy may already have ended while the lines were awaited; waiting on a process
    // that is no longer running answers false at once.
    ASSERT_TRUE(first.state() == QProcess::NotRunning || first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);

    const auto settled = lines();
    ASSERT_EQ(settled.size(), 2u);
    EXPECT_EQ(settled[0], std::make_pair(std::string("primary"), firstPid));
    EXPECT_EQ(settled[1].first, "primary");
    const pid_t relaunched = settled[1].second;
    EXPECT_NE(relaunched, firstPid);
    EXPECT_EQ(kill(relaunched, 0), 0) << "the relaunched copy is not running";

    // The socket leads to the new copy, and only to it.
    EXPECT_EQ(InstanceChannel::send(*path, InstanceMessage{true, {}}, 5000),
              InstanceChannel::HandOff::delivered);
    ASSERT_TRUE(waitForLines(3));
    EXPECT_EQ(lines()[2], std::make_pair(std::string("reopened"), relaunched));
}

}  // namespace
}  // namespace tolvane
