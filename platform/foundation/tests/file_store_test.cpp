#include "platform/foundation/file_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/foundation/logger.h"
#include "platform/foundation/testing/child_processes.h"
#include "platform/foundation/testing/file_contents.h"
#include "platform/foundation/testing/file_modes_count.h"
#include "platform/foundation/testing/file_size_limit.h"
#include "temp_home.h"

namespace tolvane {
namespace {

using State = StoredFile::State;
using test_support::fileContents;

class FileStoreTest : public TemporaryHomeTest {
  protected:
    std::filesystem::path folder() const { return home.root() / "store"; }
    std::filesystem::path file() const { return folder() / "record.json"; }
    void SetUp() override { std::filesystem::create_directories(folder()); }
    void put(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::vector<std::string> namesIn(const std::filesystem::path& path) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Runs `child` in a forked process and returns its exit status.
int inChild(const std::function<int()>& child) {
    pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileStoreTest, ReplaceWritesTheWholeFileOrNothingAndLeavesNoTemporaryFile) {
    FileStore store(file());
    EXPECT_EQ(store.read().state, State::absent);
    ASSERT_TRUE(store.replace("first"));
    ASSERT_TRUE(store.replace(std::string("sec\0ond", 7)));
    StoredFile read = store.read();
    EXPECT_EQ(read.state, State::read);
    EXPECT_EQ(read.bytes, std::string("sec\0ond", 7));

    // Failures leave the old version: a missing folder, a missing staging folder.
    EXPECT_FALSE(FileStore(folder() / "missing" / "file").replace("x"));
    FileStore::Options staged;
    staged.stagingFolder = home.root() / "no-such-staging";
    EXPECT_FALSE(FileStore(file(), staged).replace("third"));
    EXPECT_EQ(fileContents(file()), std::string("sec\0ond", 7));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"record.json"});

    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FileStoreTest, AFailedReplaceSaysWhichStepFailedAndWhy) {
    Result<FileIdentity> missingFolder = FileStore(folder() / "missing" / "file").replace("x");
    ASSERT_FALSE(missingFolder.ok());
    EXPECT_EQ(missingFolder.status().code(), ENOENT);
    EXPECT_NE(missingFolder.status().message().find("Could not create"), std::string::npos);
    EXPECT_NE(missingFolder.status().message().find(std::strerror(ENOENT)), std::string::npos);

    // The rename fails (a folder with an entry stands at the name): the temporary file is gone.
    std::filesystem::create_directories(file() / "inside");
    Result<FileIdentity> folderInTheWay = FileStore(file()).replace("x");
    ASSERT_FALSE(folderInTheWay.ok());
    EXPECT_TRUE(folderInTheWay.status().code() == EISDIR ||
                folderInTheWay.status().code() == ENOTEMPTY)
        << folderInTheWay.status().message();
    EXPECT_NE(folderInTheWay.status().message().find("Could not rename"), std::string::npos);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"record.json"});

    Result<FileIdentity> written = FileStore(folder() / "other.json").replace("x");
    ASSERT_TRUE(written.ok());
    EXPECT_TRUE(written.status().ok());
    EXPECT_EQ(written->size, 1);
}

TEST_F(FileStoreTest, AReplaceWithoutDurabilityIsStillWholeAndItsIdentityMatches) {
    FileStore::Options options;
    options.durable = false;
    FileStore store(file(), options);
    ASSERT_TRUE(store.replace("first"));
    Result<FileIdentity> identity = store.replace("second version");
    ASSERT_TRUE(identity);
    StoredFile read = store.read();
    EXPECT_EQ(read.bytes, "second version");
    EXPECT_EQ(read.identity, *identity);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"record.json"});
}

TEST_F(FileStoreTest, AReaderSeesTheOldOrTheNewVersionNeverAPart) {
    const std::string small(10'000, 'a'), large(100'000, 'b');
    FileStore store(file());
    ASSERT_TRUE(store.replace(small));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        FileStore mine(file());
        while (!done) {
            StoredFile seen = mine.read();
            if (seen.state != State::read || (seen.bytes != small && seen.bytes != large)) ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(store.replace(i % 2 ? small : large));
    while (reads < 50) std::this_thread::yield();
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(FileStoreTest, AStagingFolderKeepsTheTemporaryFileOutOfTheTargetFolder) {
    FileStore::Options options;
    options.stagingFolder = home.root() / "staging";
    std::filesystem::create_directories(*options.stagingFolder);
    FileStore store(folder() / "entry.bin", options);
    ASSERT_TRUE(store.replace(std::string("\x00\x01\x02", 3)));
    EXPECT_EQ(fileContents(store.path()), std::string("\x00\x01\x02", 3));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"entry.bin"});
    EXPECT_TRUE(namesIn(*options.stagingFolder).empty());
}

TEST_F(FileStoreTest, AChangeByAnotherProcessIsSeenThroughTheIdentity) {
    FileStore store(file());
    ASSERT_TRUE(store.replace(R"({"key": 1})"));
    StoredFile first = store.read();
    ASSERT_TRUE(first.identity);
    EXPECT_TRUE(store.unchangedSince(first.identity));

    // Same size, written at once by another process.
    ASSERT_EQ(inChild([&] { return FileStore(file()).replace(R"({"key": 2})") ? 0 : 1; }), 0);
    EXPECT_FALSE(store.unchangedSince(first.identity));
    StoredFile second = store.read();
    EXPECT_EQ(second.bytes, R"({"key": 2})");
    EXPECT_GT(second.identity->modificationNanoseconds, first.identity->modificationNanoseconds);

    // A writer that rewrites in place (no new inode) and restores the time is still seen.
    { std::ofstream(file(), std::ios::binary | std::ios::trunc) << R"({"key": 30})"; }
    timespec times[2] = {{0, UTIME_OMIT},
                         {time_t(second.identity->modificationNanoseconds / 1'000'000'000),
                          long(second.identity->modificationNanoseconds % 1'000'000'000)}};
    ASSERT_EQ(utimensat(AT_FDCWD, file().c_str(), times, 0), 0);
    EXPECT_FALSE(store.unchangedSince(second.identity));

    std::filesystem::remove(file());
    EXPECT_FALSE(store.unchangedSince(second.identity));
    EXPECT_TRUE(store.unchangedSince(std::nullopt));
}

// Rights taken away change neither the size, the time nor the inode, yet they decide whether the
// file can be read: the identity no longer matches, and a replace's identity is the one a later
// look at the file finds, so a writer does not take its own version for another's.
TEST_F(FileStoreTest, ChangedRightsAreAChangeAndAReplacesIdentityIsTheOneFoundAfter) {
    FileStore store(file());
    Result<FileIdentity> written = store.replace(R"({"key": 1})");
    ASSERT_TRUE(written);
    EXPECT_EQ(store.stat().identity, *written);
    EXPECT_TRUE(store.unchangedSince(*written));

    ASSERT_EQ(chmod(file().c_str(), 0), 0);
    EXPECT_FALSE(store.unchangedSince(*written));
    const std::optional<FileIdentity> closed = store.stat().identity;
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->size, written->size);
    EXPECT_EQ(closed->modificationNanoseconds, written->modificationNanoseconds);
    ASSERT_EQ(chmod(file().c_str(), 0600), 0);
    EXPECT_FALSE(store.unchangedSince(closed));
}

TEST(ChildProcess, AppendsLinesThroughTheStore) {
    CHILD_PROCESS_ONLY();
    FileStore store(std::filesystem::path(getenv("HOME")) / "lines.txt");
    const std::string prefix = "p" + std::to_string(test_support::childIndex()) + "-";
    for (int i = 0; i < 100; ++i) {
        auto result = store.update([&](const StoredFile& current) {
            return FileStore::Update::write(current.bytes + prefix + std::to_string(i) + "\n");
        });
        ASSERT_TRUE(result.ok);
    }
}

TEST_F(FileStoreTest, WritersInTwoProcessesKeepEveryChange) {
    std::filesystem::create_directories(home.home());
    ASSERT_TRUE(test_support::runChildProcessesTogether("AppendsLinesThroughTheStore", 2));
    auto text = fileContents(home.home() / "lines.txt");
    ASSERT_TRUE(text);
    std::istringstream lines(*text);
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);) seen.insert(line);
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_TRUE(seen.count("p0-99") && seen.count("p1-0"));
}

TEST_F(FileStoreTest, UpdateKeepsAnUndecodableFileAsideAndLeavesOrFailsAsTold) {
    FileStore store(file());
    put(file(), "{ old and broken");
    auto result = store.update([](const StoredFile& current) {
        EXPECT_EQ(current.bytes, "{ old and broken");
        return FileStore::Update::write("{}", /*keepCurrentAside=*/true);
    });
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(store.asidePath(), folder() / "record.json.corrupt");
    EXPECT_EQ(fileContents(store.asidePath()), "{ old and broken");
    EXPECT_EQ(fileContents(file()), "{}");
    EXPECT_EQ(result.identity, store.read().identity);

    // A newer file kept aside replaces the older one.
    put(file(), "[broken again");
    EXPECT_TRUE(
        store.update([](const StoredFile&) { return FileStore::Update::write("{}", true); }).ok);
    EXPECT_EQ(fileContents(store.asidePath()), "[broken again");

    // Leaving writes nothing; failing reports it.
    auto before = store.read().identity;
    auto left = store.update([](const StoredFile&) { return FileStore::Update::leave(); });
    EXPECT_TRUE(left.ok);
    EXPECT_EQ(left.identity, before);
    EXPECT_FALSE(store.update([](const StoredFile&) { return FileStore::Update::fail(); }).ok);
    EXPECT_EQ(store.read().identity, before);
}

TEST_F(FileStoreTest, FilesBeyondTheSizeLimitAreOversizedAndKeptAsideBeforeAWrite) {
    struct Case {
        const char* name;
        size_t limit;
        off_t size;
        State expected;
    };
    const Case cases[] = {
        {"exactly the default limit", FileStore::defaultSizeLimit, 4 << 20, State::read},
        {"one byte over the default limit", FileStore::defaultSizeLimit, (4 << 20) + 1,
         State::oversized},
        {"a small limit", 10, 11, State::oversized},
        {"empty file", 10, 0, State::read},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file());
        {
            // Sparse: no hundreds of megabytes are written.
            int fd = ::open(file().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(ftruncate(fd, c.size), 0);
            ::close(fd);
        }
        FileStore::Options options;
        options.sizeLimit = c.limit;
        FileStore store(file(), options);
        StoredFile read = store.read();
        EXPECT_EQ(read.state, c.expected) << c.name;
        ASSERT_TRUE(read.identity) << c.name;
        EXPECT_EQ(read.identity->size, c.size) << c.name;
        if (c.expected == State::read) {
            EXPECT_EQ(read.bytes.size(), size_t(c.size)) << c.name;
            continue;
        }
        EXPECT_TRUE(read.bytes.empty()) << c.name;
        bool called = false;
        auto result = store.update([&](const StoredFile& current) {
            called = current.state == State::oversized;
            return FileStore::Update::write("{}");
        });
        EXPECT_TRUE(result.ok && called) << c.name;
        EXPECT_EQ(std::filesystem::file_size(store.asidePath()), uintmax_t(c.size)) << c.name;
        EXPECT_EQ(fileContents(file()), "{}") << c.name;
    }
}

TEST_F(FileStoreTest, OnlyAMissingFileIsAbsentAndAnUnreadableOneIsNeverWrittenOver) {
    // A folder at the path: opened, but not a file.
    std::filesystem::create_directories(file());
    FileStore store(file());
    EXPECT_EQ(store.read().state, State::unreadable);
    EXPECT_EQ(store.read().error, EISDIR);
    EXPECT_EQ(store.stat().state, State::read);
    bool called = false;
    EXPECT_FALSE(store
                     .update([&](const StoredFile&) {
                         called = true;
                         return FileStore::Update::write("{}");
                     })
                     .ok);
    EXPECT_FALSE(called);
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_FALSE(std::filesystem::exists(store.asidePath()));
    std::filesystem::remove(file());

    // No descriptor left (EMFILE): the file is there but cannot be opened.
    put(file(), "kept");
    int status = inChild([&] {
        rlimit limit{64, 64};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 10;
        while (::open("/dev/null", O_RDONLY) >= 0) {
        }
        StoredFile read = FileStore(file()).read();
        if (read.state != State::unreadable || read.error != EMFILE) return 1;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fileContents(file()), "kept");

    // Missing (also a missing folder) is the one absent state.
    EXPECT_EQ(FileStore(folder() / "none").read().state, State::absent);
    EXPECT_EQ(FileStore(folder() / "none" / "deeper").read().state, State::absent);
}

// A settings file kept elsewhere (a dotfiles folder) and linked into place: every write reaches
// the file the link names, atomically beside it, and the link stays a link.
TEST_F(FileStoreTest, AWriteThroughALinkReplacesItsTargetAndKeepsTheLink) {
    const auto dotfiles = home.root() / "dotfiles";
    std::filesystem::create_directories(dotfiles / "deeper");
    put(dotfiles / "deeper" / "tolvane.json", "{\"v\":1}");
    // A chain of two links, the first relative: ../dotfiles/link.json -> deeper/tolvane.json.
    std::filesystem::create_symlink("deeper/tolvane.json", dotfiles / "link.json");
    std::filesystem::create_symlink("../dotfiles/link.json", file());
    FileStore store(file());
    ASSERT_EQ(store.read().bytes, "{\"v\":1}");

    const FileStore::UpdateResult updated = store.update([](const StoredFile& current) {
        return FileStore::Update::write(current.bytes + " changed");
    });
    ASSERT_TRUE(updated.ok);
    ASSERT_TRUE(store.replace("{\"v\":3}"));
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
    EXPECT_TRUE(std::filesystem::is_symlink(dotfiles / "link.json"));
    EXPECT_EQ(fileContents(dotfiles / "deeper" / "tolvane.json"), "{\"v\":3}");
    EXPECT_EQ(store.read().bytes, "{\"v\":3}");
    EXPECT_EQ(store.stat().identity, store.read().identity);
    // The temporary file was made beside the target and is gone; nothing was left beside the
    // link but its lock.
    EXPECT_EQ(namesIn(dotfiles / "deeper"), std::vector<std::string>{"tolvane.json"});
    EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{"record.json", "record.json.lock"}));

    // A link to something that is not a regular file is never written through.
    std::filesystem::remove(file());
    std::filesystem::create_symlink(dotfiles / "deeper", file());
    EXPECT_FALSE(store.replace("x"));
    EXPECT_TRUE(std::filesystem::is_directory(dotfiles / "deeper"));
    // A loop of links fails instead of running on.
    std::filesystem::remove(file());
    std::filesystem::create_symlink(folder() / "loop", file());
    std::filesystem::create_symlink(file(), folder() / "loop");
    EXPECT_FALSE(store.replace("x"));
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
}

// A failed write names the file it concerns, so a remedy can name what refused: the file the
// write replaces (the one a link ends at, whose folder the write is made in), or the lock.
TEST_F(FileStoreTest, AFailedWriteNamesTheFileItConcerns) {
    const auto dotfiles = home.root() / "dotfiles";
    const auto lock = std::filesystem::path(file().string() + ".lock");
    struct Case {
        const char* name;
        std::function<void()> make;
        bool fileSizeLimit;
        int error;
        std::filesystem::path concerned;
    };
    const Case cases[] = {
        {"a file-size limit", [&] { put(file(), "{}"); }, true, EFBIG, file()},
        {"a file-size limit, through a link",
         [&] {
             put(dotfiles / "tolvane.json", "{}");
             std::filesystem::create_symlink(dotfiles / "tolvane.json", file());
         },
         true, EFBIG, dotfiles / "tolvane.json"},
        {"a link at the lock",
         [&] {
             put(file(), "{}");
             std::filesystem::create_symlink(home.root() / "elsewhere", lock);
         },
         false, ELOOP, lock},
        {"a folder at the lock",
         [&] {
             put(file(), "{}");
             std::filesystem::create_directory(lock);
         },
         false, EISDIR, lock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder());
        std::filesystem::remove_all(dotfiles);
        std::filesystem::create_directories(folder());
        std::filesystem::create_directories(dotfiles);
        c.make();
        std::optional<test_support::FileSizeLimit> limit;
        if (c.fileSizeLimit) limit.emplace();
        const FileStore::UpdateResult result = FileStore(file()).update(
            [](const StoredFile&) { return FileStore::Update::write("{\"a\":1}"); });
        limit.reset();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure.code(), c.error) << result.failure.message();
        EXPECT_EQ(result.failure.path(), c.concerned.string());
        if (c.fileSizeLimit) {
            // A try of the write, without the lock, names the same file.
            test_support::FileSizeLimit again;
            EXPECT_EQ(FileStore(file()).probeReplace("{\"a\":1}").path(), c.concerned.string());
        }
    }
}

// A lock that is there but refuses this user is named, so its rights can be mended; a lock the
// folder refused to make names no file of its own, as the folder is the stored file's too.
TEST_F(FileStoreTest, ALockWithoutRightsIsNamedAndOneNeverMadeIsNot) {
    const auto lock = std::filesystem::path(file().string() + ".lock");
    struct Case {
        const char* name;
        bool lockThere;
        std::filesystem::path concerned;
    };
    const Case cases[] = {
        {"a lock without write rights", true, lock},
        {"a folder that cannot make the lock", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder());
        std::filesystem::create_directories(folder());
        put(file(), "{}");
        test_support::FileModesCount::letThrough(home.root(), file());
        if (c.lockThere) {
            put(lock, "");
            std::filesystem::permissions(lock, std::filesystem::perms::none);
        } else {
            std::filesystem::permissions(folder(), static_cast<std::filesystem::perms>(0555));
        }
        FileStore::UpdateResult result;
        {
            test_support::FileModesCount asUser;
            if (!asUser.active()) GTEST_SKIP() << "file rights cannot be made to count here";
            result = FileStore(file()).update(
                [](const StoredFile&) { return FileStore::Update::write("{\"a\":1}"); });
        }
        std::filesystem::permissions(folder(), static_cast<std::filesystem::perms>(0755));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure.code(), EACCES) << result.failure.message();
        EXPECT_EQ(result.failure.path(), c.concerned.string());
    }
}

TEST_F(FileStoreTest, ALockIsHeldUntilItGoes) {
    FileStore store(file());
    EXPECT_EQ(store.lockPath(), folder() / "record.json.lock");
    std::atomic<bool> otherHasIt{false};
    std::optional<FileStore::Lock> mine;
    mine.emplace(store.lockPath());
    ASSERT_TRUE(mine->held());
    std::thread other([&] {
        FileStore::Lock lock(store.lockPath());
        otherHasIt = lock.held();
    });
    // The other thread cannot get it while this one holds it; there is no clock to wait on, so
    // the check is that it gets it right after the release.
    EXPECT_FALSE(otherHasIt);
    mine.reset();
    other.join();
    EXPECT_TRUE(otherHasIt);
    EXPECT_FALSE(FileStore::Lock(folder() / "missing" / "x.lock").held());
}

// A lock file is opened where it stands, never through a link: a link there (to a file that is
// missing, or to one that exists) would have the lock create or open the file it names, outside
// our folders. The write is refused and says why.
TEST_F(FileStoreTest, ALinkAtTheLockIsNeverFollowedAndTheWriteIsRefusedWithItsReason) {
    const auto elsewhere = home.root() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    put(elsewhere / "existing", "theirs");
    for (const std::string target : {"missing", "existing"}) {
        SCOPED_TRACE(target);
        FileStore store(file());
        std::filesystem::remove(store.lockPath());
        std::filesystem::create_symlink(elsewhere / target, store.lockPath());
        LogCapture log;
        const FileStore::UpdateResult result =
            store.update([](const StoredFile&) { return FileStore::Update::write("{}"); });
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.failure.message().find("it is a link"), std::string::npos)
            << result.failure.message();
        EXPECT_EQ(
            log.matching("Not locking " + store.lockPath().string() + ": it is a link").size(), 1u);
        FileStore::Lock lock(store.lockPath());
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(lock.status().code(), ELOOP);
        EXPECT_EQ(namesIn(elsewhere), std::vector<std::string>{"existing"});
        EXPECT_EQ(fileContents(elsewhere / "existing"), "theirs");
        EXPECT_FALSE(std::filesystem::exists(file()));
        EXPECT_TRUE(std::filesystem::is_symlink(store.lockPath()));
    }
    // A lock that could not be made says why as well.
    FileStore::Lock missing(folder() / "missing" / "x.lock");
    EXPECT_EQ(missing.status().code(), ENOENT);
}

// The user's own file, linked into place, keeps the rights the user gave it; a file of ours
// (no link) is made private to the user.
TEST_F(FileStoreTest, AWriteThroughALinkKeepsTheTargetsMode) {
    const auto dotfiles = home.root() / "dotfiles";
    std::filesystem::create_directories(dotfiles);
    for (const mode_t mode : {0644, 0640, 0600, 0444, 0664}) {
        SCOPED_TRACE(mode);
        const auto target = dotfiles / "tolvane.json";
        std::filesystem::remove(target);
        std::filesystem::remove(file());
        put(target, "{}");
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        std::filesystem::create_symlink(target, file());
        ASSERT_TRUE(
            FileStore(file())
                .update([](const StoredFile&) { return FileStore::Update::write("{\"a\":1}"); })
                .ok);
        struct stat info {};
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(fileContents(target), "{\"a\":1}");
    }
    std::filesystem::remove(file());
    put(file(), "{}");
    ASSERT_EQ(chmod(file().c_str(), 0644), 0);
    ASSERT_TRUE(FileStore(file()).replace("{}"));
    struct stat own {};
    ASSERT_EQ(stat(file().c_str(), &own), 0);
    EXPECT_EQ(own.st_mode & 07777, 0600u);
}

// A write killed before its rename leaves its temporary file behind. The next write removes such
// leftovers of the same file, and only those: exactly the names a write makes, regular files of
// this user that no writer still holds and that are older than a write takes to start.
TEST_F(FileStoreTest, TheNextWriteRemovesTheTemporaryFilesThatKilledWritesLeft) {
    const auto dotfiles = home.root() / "dotfiles";
    std::filesystem::create_directories(dotfiles);
    const auto oneHourAgo = [](const std::filesystem::path& path) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        timespec times[2] = {{now.tv_sec - 3600, 0}, {now.tv_sec - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    };
    struct Case {
        std::string where;  // "store" beside the file, "dotfiles" beside a link's target
        std::string name;
        bool removed;
    };
    const std::string own = ".record.json.tmp-0123456789ab";
    const std::vector<Case> cases = {
        {"store", own, true},
        {"store", ".record.json.tmp-fedcba987654", true},
        {"dotfiles", ".tolvane.json.tmp-00aa11bb22cc", true},
        {"store", ".record.json.tmp-0123456789AB", false},   // not a name a write makes
        {"store", ".record.json.tmp-0123456789a", false},    // one digit short
        {"store", ".record.json.tmp-0123456789abc", false},  // one digit more
        {"store", "record.json.tmp-0123456789ab", false},    // not hidden
        {"store", ".other.json.tmp-0123456789ab", false},    // another file's
        {"store", ".record.json.tmp-0123456789ab.x", false},
        {"dotfiles", ".record.json.tmp-0123456789ab", false},  // not beside this file
    };
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link" : "the file itself");
        std::filesystem::remove_all(folder());
        std::filesystem::remove_all(dotfiles);
        std::filesystem::create_directories(folder());
        std::filesystem::create_directories(dotfiles);
        if (throughLink) {
            put(dotfiles / "tolvane.json", "{}");
            std::filesystem::create_symlink(dotfiles / "tolvane.json", file());
        }
        const auto besideTarget = throughLink ? dotfiles : folder();
        // A name a write of the file could have made, with twelve times `digit`.
        const auto temporaryName = [&](char digit) {
            const std::string prefix = throughLink ? ".tolvane.json.tmp-" : ".record.json.tmp-";
            return besideTarget / (prefix + std::string(12, digit));
        };
        for (const Case& c : cases) {
            const auto path = (c.where == "store" ? folder() : dotfiles) / c.name;
            put(path, "{\"cut");
            oneHourAgo(path);
        }
        // What else may carry a leftover's name: a folder, a link (its target stays), a file
        // another writer still holds, and one made a moment ago.
        const auto folderNamed = temporaryName('a');
        std::filesystem::create_directories(folderNamed);
        oneHourAgo(folderNamed);
        put(home.root() / "precious", "keep");
        const auto linkNamed = temporaryName('b');
        std::filesystem::create_symlink(home.root() / "precious", linkNamed);
        oneHourAgo(linkNamed);
        const auto held = temporaryName('c');
        put(held, "{\"writing");
        oneHourAgo(held);
        const int writer = open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(flock(writer, LOCK_EX), 0);
        const auto young = temporaryName('d');
        put(young, "{\"starting");

        ASSERT_TRUE(FileStore(file())
                        .update([](const StoredFile&) { return FileStore::Update::write("{}"); })
                        .ok);
        for (const Case& c : cases) {
            const auto path = (c.where == "store" ? folder() : dotfiles) / c.name;
            // Beside the file itself only the store's leftovers go; through the link only the
            // target's.
            const bool gone = c.removed && (c.where == "store") != throughLink;
            EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(path)), !gone)
                << c.where << "/" << c.name;
        }
        EXPECT_TRUE(std::filesystem::is_directory(folderNamed));
        EXPECT_TRUE(std::filesystem::is_symlink(linkNamed));
        EXPECT_EQ(fileContents(home.root() / "precious"), "keep");
        EXPECT_TRUE(std::filesystem::exists(held)) << "its writer still holds it";
        EXPECT_TRUE(std::filesystem::exists(young)) << "its writer may not hold it yet";
        close(writer);
        // Once its writer is gone, the next write takes it.
        ASSERT_TRUE(FileStore(file()).replace("{}"));
        EXPECT_FALSE(std::filesystem::exists(held));
        if (throughLink) {
            EXPECT_EQ(fileContents(dotfiles / "tolvane.json"), "{}");
            EXPECT_TRUE(std::filesystem::is_symlink(file()));
        }
    }
}

}  // namespace
}  // namespace tolvane
