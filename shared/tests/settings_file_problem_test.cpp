#include "shared/settings_file_problem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/testing/file_size_limit.h"
#include "shared/tests/shared_test_support.h"

namespace tolvane {
namespace {

class SettingsFileProblemTest : public testing_support::IsolatedHome {};

// What stands at the settings file's path, and how the file is then told.
struct FileCase {
    const char* name;
    std::optional<std::string> contents;  // none: a folder stands at the path
    bool exists;
    std::optional<SettingsFileProblem::Kind> kind;
    std::string reason;
    // A change is written under a limit on file sizes (a disk with no room), and what the write
    // answered is told besides the read.
    bool writeFails = false;
};

TEST_F(SettingsFileProblemTest, TellsAFileTheSystemRefusesFromOneThatHoldsNoSettings) {
    using Kind = SettingsFileProblem::Kind;
    const FileCase cases[] = {
        {"absent", "", false, std::nullopt, ""},
        {"settings", R"({"a":1})", true, std::nullopt, ""},
        {"a folder in its place", std::nullopt, true, Kind::unreadable, "Is a directory"},
        {"not JSON", "{\"a\":", true, Kind::damaged, "not a JSON object"},
        {"JSON but no object", "[1, 2]", true, Kind::damaged, "not a JSON object"},
        {"empty", "", true, Kind::damaged, "not a JSON object"},
        {"settings that read, a write that fails", R"({"a":1})", true, Kind::unwritable,
         "File too large", true},
        {"damaged, a write that fails", "{\"a\":", true, Kind::damaged, "not a JSON object", true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = root() / ("settings-" + std::to_string(index++) + ".json");
        if (c.exists && !c.contents) std::filesystem::create_directory(file);
        if (c.exists && c.contents) std::ofstream(file) << *c.contents;
        const auto defaults = UserDefaults::atPath(file);
        Status written;
        if (c.writeFails) {
            test_support::FileSizeLimit full;
            written = defaults->trySet("b", int64_t{2});
            EXPECT_FALSE(written.ok());
        }
        const auto problem = SettingsFileProblem::of(*defaults, written);
        ASSERT_EQ(problem.has_value(), c.kind.has_value());
        if (!problem) continue;
        EXPECT_EQ(problem->kind, *c.kind);
        EXPECT_EQ(problem->file, file.string());
        EXPECT_EQ(problem->reason, c.reason);
        EXPECT_EQ(problem->damaged(), *c.kind == Kind::damaged);
        EXPECT_EQ(problem->readable(), *c.kind == Kind::unwritable);
        EXPECT_EQ(problem->outOfSpace, c.writeFails && *c.kind == Kind::unwritable);
        // The file keeps what it held.
        if (c.contents) {
            std::ifstream in(file);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *c.contents);
        }
    }
}

TEST_F(SettingsFileProblemTest, ItsSentenceSaysWhatHappenedAndWhatToDo) {
    const SettingsFileProblem unreadable{SettingsFileProblem::Kind::unreadable, "/h/s.json",
                                         "Permission denied"};
    EXPECT_EQ(unreadable.sentence(),
              "/h/s.json could not be read (Permission denied); it is kept as it is");
    const SettingsFileProblem damaged{SettingsFileProblem::Kind::damaged, "/h/s.json",
                                      "not a JSON object"};
    EXPECT_EQ(damaged.asidePath(), "/h/s.json.damaged");
    EXPECT_EQ(damaged.sentence(),
              "/h/s.json holds no settings that can be read (not a JSON object); it is kept as it "
              "is: move it aside to /h/s.json.damaged to start afresh, or repair it");
    const SettingsFileProblem full{SettingsFileProblem::Kind::unwritable, "/h/s.json",
                                   "No space left on device", true};
    EXPECT_EQ(full.sentence(),
              "/h/s.json could not be written (No space left on device); the change was not "
              "saved and the file is kept as it is: free some space on its disk");
    const SettingsFileProblem refused{SettingsFileProblem::Kind::unwritable, "/h/s.json",
                                      "Read-only file system"};
    EXPECT_EQ(refused.sentence(),
              "/h/s.json could not be written (Read-only file system); the change was not saved "
              "and the file is kept as it is: give your user write rights to the file and its "
              "folder");
}

// The reason a failed write carries is the system's, as it came from the step that failed.
TEST_F(SettingsFileProblemTest, AWriteThatFailsIsToldByTheSystemsReason) {
    struct Case {
        const char* name;
        Status written;
        std::string reason;
        bool outOfSpace;
    };
    const Case cases[] = {
        {"full disk", Status::error(ENOSPC, "Could not write /h/.s.json.tmp-0: ..."),
         "No space left on device", true},
        {"quota", Status::error(EDQUOT, "Could not write /h/.s.json.tmp-0: ..."),
         "Disk quota exceeded", true},
        {"read-only file system", Status::error(EROFS, "Could not create /h/.s.json.tmp-0: ..."),
         "Read-only file system", false},
        {"no rights", Status::error(EACCES, "Could not open the lock /h/s.json.lock: ..."),
         "Permission denied", false},
        {"no system reason", Status::error(-1, "nothing written"), "nothing written", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = SettingsFileProblem::of(Status(), c.written, "/h/s.json");
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->kind, SettingsFileProblem::Kind::unwritable);
        EXPECT_EQ(problem->reason, c.reason);
        EXPECT_EQ(problem->outOfSpace, c.outOfSpace);
    }
    // What the file holds comes first: a write to a file that cannot be read is refused anyway.
    EXPECT_EQ(SettingsFileProblem::of(Status::error(EACCES, "Permission denied"),
                                      Status::error(EACCES, "x"), "/h/s.json")
                  ->kind,
              SettingsFileProblem::Kind::unreadable);
    EXPECT_EQ(SettingsFileProblem::of(Status(), Status(), "/h/s.json"), std::nullopt);
}

}  // namespace
}  // namespace tolvane
