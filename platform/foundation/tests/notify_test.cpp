/*
 * Tests named notifications, from registration to callback, within one process and across a fork.
 * A name maps to a file in a private folder, and a post reaches the registrations of that name
 * through the queue each was given. Since delivery is asynchronous, the tests wait on a semaphore
 * for an expected callback, then run an empty sync on the serial queue before checking that
 * another callback did not run. A token of 0 means that registration failed.
 */
#include "platform/foundation/notify.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "temp_home.h"

namespace tolvane {
namespace {

// inotify works on real time, so these waits use a real clock with a generous limit; they end as
// soon as the notification arrives.
constexpr double kGenerousSeconds = 20;

using NotifyTest = TemporaryHomeTest;

TEST_F(NotifyTest, PostReachesARegistrationOnItsQueueInThisProcess) {
    auto queue = DispatchQueue::makeSerial("app.tolvane.test.notify");
    DispatchSemaphore received(0, Clock::makeReal());
    std::atomic<bool> onQueue{false};
    std::atomic<int> other{0};
    auto token = Notify::registerDispatch("app.tolvane.test.changed", queue, [&] {
        // The thread's quality of service stands in for the queue's identity, which shows that the
        // callback did not run on just any thread.
        onQueue = ThreadQoS::current() == queue->qos();
        received.signal();
    });
    ASSERT_NE(token, 0u);
    auto otherToken = Notify::registerDispatch("app.tolvane.test.other", queue, [&] { ++other; });
    ASSERT_NE(otherToken, 0u);

    ASSERT_TRUE(Notify::post("app.tolvane.test.changed"));
    EXPECT_TRUE(received.wait(kGenerousSeconds));
    EXPECT_TRUE(onQueue.load());
    // The queue is serial, so once this empty item has run, every callback queued before it has
    // run as well.
    queue->sync([] {});
    EXPECT_EQ(other.load(), 0);

    // The folder lives under the runtime folder and is private.
    auto folder = home.runtimeDir() / "tolvane" / "notify";
    EXPECT_TRUE(std::filesystem::exists(folder / "app.tolvane.test.changed"));
    // This is mode 0700 exactly, with no rights for the group or others.
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);

    // The callbacks hold references to locals of this test, so the registrations end before those
    // go out of scope.
    Notify::cancel(token);
    Notify::cancel(otherToken);
}

TEST_F(NotifyTest, CancelledRegistrationsHearNothingMore) {
    auto queue = DispatchQueue::makeSerial("app.tolvane.test.notify-cancel");
    std::atomic<int> cancelledCalls{0};
    DispatchSemaphore received(0, Clock::makeReal());
    auto cancelled =
        Notify::registerDispatch("app.tolvane.test.cancel", queue, [&] { ++cancelledCalls; });
    // A second registration of the same name acts as a witness: once it has fired, the post has
    // been delivered, and a count of zero for the cancelled one means more than "not yet".
    auto live =
        Notify::registerDispatch("app.tolvane.test.cancel", queue, [&] { received.signal(); });
    Notify::cancel(cancelled);
    ASSERT_TRUE(Notify::post("app.tolvane.test.cancel"));
    EXPECT_TRUE(received.wait(kGenerousSeconds));
    queue->sync([] {});
    EXPECT_EQ(cancelledCalls.load(), 0);
    Notify::cancel(live);
}

TEST_F(NotifyTest, NamesNeverLeaveTheNotificationFolder) {
    auto queue = DispatchQueue::makeSerial("app.tolvane.test.notify-names");
    DispatchSemaphore received(0, Clock::makeReal());
    // Joined to the folder as a plain path, this would climb from tolvane/notify to the runtime
    // folder and name "escape" there, which is the first place checked below.
    const std::string name = "../../escape/..";
    auto token = Notify::registerDispatch(name, queue, [&] { received.signal(); });
    ASSERT_NE(token, 0u);
    ASSERT_TRUE(Notify::post(name));
    // The signal arrives only if registering and posting turn the name into the same file.
    EXPECT_TRUE(received.wait(kGenerousSeconds));
    EXPECT_FALSE(std::filesystem::exists(home.runtimeDir() / "escape"));
    EXPECT_FALSE(std::filesystem::exists(home.root() / "escape"));
    size_t files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(home.runtimeDir() / "tolvane" / "notify")) {
        EXPECT_EQ(entry.path().filename().string().find('/'), std::string::npos);
        ++files;
    }
    EXPECT_EQ(files, 1u);
    // Linux file systems commonly limit a file name to 255 bytes, so 500 characters could not be
    // used as they are.
    EXPECT_TRUE(Notify::post(std::string(500, 'x')));  // long names are hashed
    // An empty name gives no file to work with: posting reports false and registering returns the
    // token 0.
    EXPECT_FALSE(Notify::post(""));
    EXPECT_EQ(Notify::registerDispatch("", queue, [] {}), 0u);
    Notify::cancel(token);
}

TEST_F(NotifyTest, FallsBackToTheStateHomeWithoutARuntimeFolder) {
    home.setEnvironment("XDG_RUNTIME_DIR", std::nullopt);
    ASSERT_TRUE(Notify::post("app.tolvane.test.fallback"));
    EXPECT_TRUE(std::filesystem::exists(home.stateHome() / "tolvane" / "notify" /
                                        "app.tolvane.test.fallback"));
}

TEST_F(NotifyTest, PostFromAnotherProcessIsDelivered) {
    auto queue = DispatchQueue::makeSerial("app.tolvane.test.notify-fork");
    DispatchSemaphore received(0, Clock::makeReal());
    // Registered before the fork, so this process is already listening when the child posts.
    auto token =
        Notify::registerDispatch("app.tolvane.test.cross", queue, [&] { received.signal(); });
    ASSERT_NE(token, 0u);
    pid_t pid = fork();
    // The child has only the thread that called fork, so it posts and leaves by _exit, which skips
    // the exit handlers and static destructors inherited from the parent. Its exit code carries
    // the result of the post.
    if (pid == 0) _exit(Notify::post("app.tolvane.test.cross") ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(received.wait(kGenerousSeconds));
    Notify::cancel(token);
}

}  // namespace
}  // namespace tolvane
