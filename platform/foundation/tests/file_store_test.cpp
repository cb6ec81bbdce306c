#include "platform/foundation/file_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/foundation/testing/child_processes.h"
#include "platform/foundation/testing/file_contents.h"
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

}  // namespace
}  // namespace tolvane
