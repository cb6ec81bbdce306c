// A write still under way when the process ends leaves the old file and no temporary file.
#include "platform/foundation/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "platform/foundation/file_store.h"
#include "platform/foundation/testing/child_processes.h"
#include "platform/foundation/testing/file_contents.h"
#include "temp_home.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using test_support::fileContents;

class TemporaryFilesTest : public TemporaryHomeTest {
  protected:
    fs::path folder() const { return home.root() / "store"; }
    fs::path file() const { return folder() / "record.json"; }
    void SetUp() override {
        fs::create_directories(folder());
        std::ofstream(file()) << "old";
    }
    size_t entriesBesideTheFile() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(folder()), fs::directory_iterator()));
    }
};

TEST_F(TemporaryFilesTest, TheEndRemovesTheWritesUnderWaySoTheirRenameLeavesTheOldFile) {
    TemporaryFiles files;
    const fs::path done = folder() / ".record.json.tmp-done";
    const fs::path underWay = folder() / ".record.json.tmp-underway";
    const fs::path other = folder() / "other.json";

    // A write that finished before the end: renamed, no longer the end's.
    int fd = files.create(done);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    ASSERT_EQ(std::rename(done.c_str(), other.c_str()), 0);
    files.finished(done);

    fd = files.create(underWay);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    EXPECT_EQ(files.end(), 1u);
    EXPECT_FALSE(fs::exists(underWay));
    // The writer goes on: its rename finds no file, and the old version stays.
    EXPECT_NE(std::rename(underWay.c_str(), file().c_str()), 0);
    ::close(fd);
    EXPECT_EQ(fileContents(file()), "old");
    EXPECT_EQ(fileContents(other), "x");

    // None is made after the end.
    errno = 0;
    EXPECT_EQ(files.create(folder() / ".record.json.tmp-late"), -1);
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(entriesBesideTheFile(), 2u);  // the file and the other one
}

// The stores write through the process's set: after its end a replace changes nothing and leaves
// nothing behind.
TEST(ChildProcess, ReplacesAfterTheEndOfItsWrites) {
    CHILD_PROCESS_ONLY();
    char folder[] = "/tmp/tolvane-temporaries-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const fs::path file = fs::path(folder) / "record.json";
    std::ofstream(file) << "old";
    EXPECT_EQ(TemporaryFiles::ofProcess().end(), 0u);
    EXPECT_FALSE(FileStore(file).replace("new").ok());
    EXPECT_EQ(fileContents(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

TEST(TemporaryFilesOfTheProcess, AReplaceAfterTheEndLeavesTheOldFileAndNoTemporaryFile) {
    EXPECT_EQ(test_support::runChildProcess("ReplacesAfterTheEndOfItsWrites"), 0);
}

}  // namespace
}  // namespace tolvane
