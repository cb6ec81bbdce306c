/*
 * Tests a lock file that one InstanceLock at a time can hold, taken by a single try with tryLock
 * or by waiting with lock. Destroying the holder frees it for the next, and a file that cannot be
 * opened gives false with the reason in the error string.
 */
#include "platform/foundation/instance_lock.h"

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/foundation/tests/temp_home.h"

namespace tolvane {
namespace {

using InstanceLockTest = TemporaryHomeTest;

TEST_F(InstanceLockTest, OneHolderAtATimeAndTheNextTakesItWhenTheFirstGoes) {
    const auto file = home.root() / "instance.lock";
    auto first = std::make_unique<InstanceLock>();
    std::string error;
    ASSERT_TRUE(first->tryLock(file, &error)) << error;
    EXPECT_TRUE(first->tryLock(file, &error));  // already held: nothing changes

    // The lock belongs to the object, not the process: a second one is refused even here.
    InstanceLock second;
    EXPECT_FALSE(second.tryLock(file, &error));
    EXPECT_EQ(error, "another instance is running");
    EXPECT_FALSE(second.held());

    std::atomic<bool> taken{false};
    InstanceLock waiting;
    std::thread waiter([&] { taken = waiting.lock(file, nullptr); });
    first.reset();  // the waiter gets it now, whether it already waited or not
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(waiting.held());
}

TEST_F(InstanceLockTest, ALinkInTheFilesPlaceOrAMissingFolderIsRefusedWithTheReason) {
    const auto target = home.root() / "elsewhere";
    const auto link = home.root() / "instance.lock";
    // The target does not exist, so an open that followed the link could create it; the exists
    // check below rules that out.
    std::filesystem::create_symlink(target, link);
    std::string error;
    InstanceLock lock;
    EXPECT_FALSE(lock.tryLock(link, &error));
    EXPECT_EQ(error.rfind("cannot open " + link.string() + ": ", 0), 0u) << error;
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(lock.lock(home.root() / "missing" / "instance.lock", &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace tolvane
