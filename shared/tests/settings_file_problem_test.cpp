#include "shared/settings_file_problem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/foundation/testing/file_size_limit.h"
#include "shared/tests/shared_test_support.h"

namespace tolvane {
namespace {

class SettingsFileProblemTest : public testing_support::IsolatedHome {};

// Runs `child` in a forked process and returns its exit status.
int inChild(const std::function<int()>& child) {
    const pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What stands at the settings file's lock.
enum class LockAs { lockFile, link, folder };

// What stands at the settings file's path, and how the file is then told.
struct FileCase {
    const char* name;
    std::optional<std::string> contents;  // none: a folder stands at the path
    bool exists;
    std::optional<SettingsFileProblem::Kind> kind;
    std::string reason;
    // A change is written under a limit on file sizes, and what the write answered is told
    // besides the read.
    bool writeFails = false;
    SettingsFileProblem::Refusal refusal = SettingsFileProblem::Refusal::rights;
    LockAs lock = LockAs::lockFile;
    // The settings file is a link to a file in another folder (a dotfiles folder).
    bool linked = false;
};

TEST_F(SettingsFileProblemTest, TellsAFileTheSystemRefusesFromOneThatHoldsNoSettings) {
    using Kind = SettingsFileProblem::Kind;
    using Refusal = SettingsFileProblem::Refusal;
    const FileCase cases[] = {
        {"absent", "", false, std::nullopt, ""},
        {"settings", R"({"a":1})", true, std::nullopt, ""},
        {"a folder in its place", std::nullopt, true, Kind::unreadable, "Is a directory"},
        {"not JSON", "{\"a\":", true, Kind::damaged, "not a JSON object"},
        {"JSON but no object", "[1, 2]", true, Kind::damaged, "not a JSON object"},
        {"empty", "", true, Kind::damaged, "not a JSON object"},
        {"settings that read, a write a file-size limit refuses", R"({"a":1})", true,
         Kind::unwritable, "File too large", true, Refusal::sizeLimit},
        {"damaged, a write that fails", "{\"a\":", true, Kind::damaged, "not a JSON object", true},
        {"a link at its lock", R"({"a":1})", true, Kind::unwritable,
         "Too many levels of symbolic links", false, Refusal::lockIsLink, LockAs::link},
        {"a folder at its lock", R"({"a":1})", true, Kind::unwritable, "Is a directory", false,
         Refusal::lockIsFolder, LockAs::folder},
        // The file a link points to is damaged: it is named, the link being only the way to it.
        {"a link to a damaged file", "{\"a\":", true, Kind::damaged, "not a JSON object", false,
         Refusal::rights, LockAs::lockFile, true},
        // The write is refused where it is made: beside the file the link ends at.
        {"a link whose target a file-size limit refuses", R"({"a":1})", true, Kind::unwritable,
         "File too large", true, Refusal::sizeLimit, LockAs::lockFile, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = root() / ("settings-" + std::to_string(index++) + ".json");
        const auto target = root() / "dotfiles" / file.filename();
        const auto lock = std::filesystem::path(file.string() + ".lock");
        std::filesystem::create_directories(target.parent_path());
        const auto written = c.linked ? target : file;
        if (c.exists && !c.contents) std::filesystem::create_directory(written);
        if (c.exists && c.contents) std::ofstream(written) << *c.contents;
        if (c.linked) std::filesystem::create_symlink(target, file);
        if (c.lock == LockAs::link) std::filesystem::create_symlink(root() / "elsewhere", lock);
        if (c.lock == LockAs::folder) std::filesystem::create_directory(lock);
        const auto defaults = UserDefaults::atPath(file);
        Status status;
        if (c.writeFails || c.lock != LockAs::lockFile) {
            std::optional<test_support::FileSizeLimit> full;
            if (c.writeFails) full.emplace();
            status = defaults->trySet("b", int64_t{2});
            EXPECT_FALSE(status.ok());
        }
        const auto problem = SettingsFileProblem::of(*defaults, status);
        ASSERT_EQ(problem.has_value(), c.kind.has_value());
        if (!problem) continue;
        EXPECT_EQ(problem->kind, *c.kind);
        EXPECT_EQ(problem->file, file.string());
        EXPECT_EQ(problem->reason, c.reason);
        EXPECT_EQ(problem->damaged(), *c.kind == Kind::damaged);
        const bool damagedThroughLink = c.linked && *c.kind == Kind::damaged;
        EXPECT_EQ(problem->damagedThroughLink(), damagedThroughLink);
        EXPECT_EQ(problem->linkedFile,
                  damagedThroughLink ? std::filesystem::canonical(target).string() : "");
        EXPECT_EQ(problem->readable(), *c.kind == Kind::unwritable);
        EXPECT_FALSE(problem->outOfSpace());
        if (problem->readable()) {
            EXPECT_EQ(problem->refusal, c.refusal);
            const auto refused = c.lock != LockAs::lockFile ? lock : c.linked ? target : file;
            EXPECT_EQ(problem->refusedFile, refused.string());
        }
        // The file keeps what it held.
        if (c.contents) {
            std::ifstream in(file);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *c.contents);
        }
    }
}

// A settings file linked from a dotfiles folder that its user may not write: the write is
// refused in that folder, so the remedy names the file the link ends at and that folder, never
// the link's own. As root, a process that gives up its rights is refused the folder.
TEST_F(SettingsFileProblemTest, ALinkWhoseTargetsFolderRefusesNamesThatFileAndFolder) {
    const auto folder = root() / "config";
    const auto file = folder / "settings.json";
    const auto dotfiles = root() / "dotfiles";
    const auto target = dotfiles / "settings.json";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(dotfiles);
    std::ofstream(target) << R"({"a":1})";
    std::filesystem::create_symlink(target, file);
    const bool root_ = geteuid() == 0;
    if (root_) {
        // The child (nobody) owns the settings file and its folder; the dotfiles folder stays
        // root's.
        ASSERT_EQ(chmod(root().c_str(), 0755), 0);
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(dotfiles.c_str(), 0755), 0);
    } else {
        ASSERT_EQ(chmod(dotfiles.c_str(), 0555), 0);
    }
    const int status = inChild([&]() -> int {
        if (root_ && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
        const auto defaults = UserDefaults::atPath(file);
        const Status written = defaults->trySet("b", int64_t{2});
        const auto problem = SettingsFileProblem::of(*defaults, written);
        if (!problem || !problem->readable()) return 2;
        if (problem->reason != "Permission denied") return 3;
        if (!problem->refusedThroughLink() || problem->refusedFile != target.string() ||
            problem->refusedFolder() != dotfiles.string())
            return 4;
        if (problem->sentence() !=
            file.string() +
                " could not be written (Permission denied); the change was not saved "
                "and the file is kept as it is: it is a link to " +
                target.string() + ": give your user write rights to that file and its folder " +
                dotfiles.string())
            return 5;
        return 0;
    });
    chmod(dotfiles.c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"({"a":1})");
}

TEST_F(SettingsFileProblemTest, ItsSentenceSaysWhatHappenedAndWhatToDo) {
    using Kind = SettingsFileProblem::Kind;
    using Refusal = SettingsFileProblem::Refusal;
    const std::string unsaved = "; the change was not saved and the file is kept as it is: ";
    const std::pair<SettingsFileProblem, std::string> cases[] = {
        {{Kind::unreadable, "/h/s.json", "Permission denied", Refusal::rights, "", ""},
         "/h/s.json could not be read (Permission denied); it is kept as it is"},
        {{Kind::damaged, "/h/s.json", "not a JSON object", Refusal::rights, "", ""},
         "/h/s.json holds no settings that can be read (not a JSON object); it is kept as it "
         "is: move it aside to /h/s.json.damaged to start afresh, or repair it"},
        // A link: the file it points to is named and moved aside, and the link kept.
        {{Kind::damaged, "/h/s.json", "not a JSON object", Refusal::rights, "",
          "/h/dotfiles/s.json"},
         "/h/s.json is a link to /h/dotfiles/s.json, which holds no settings that can be read "
         "(not a JSON object); it is kept as it is: move it aside to /h/dotfiles/s.json.damaged "
         "and put a file holding {} in its place to start afresh, or repair it"},
        {{Kind::unwritable, "/h/s.json", "No space left on device", Refusal::space, "/h/s.json",
          ""},
         "/h/s.json could not be written (No space left on device)" + unsaved +
             "free some space on its disk"},
        {{Kind::unwritable, "/h/s.json", "Read-only file system", Refusal::rights, "/h/s.json", ""},
         "/h/s.json could not be written (Read-only file system)" + unsaved +
             "give your user write rights to the file and its folder"},
        {{Kind::unwritable, "/h/s.json", "File too large", Refusal::sizeLimit, "/h/s.json", ""},
         "/h/s.json could not be written (File too large)" + unsaved +
             "a limit on file sizes refuses a file that large: raise the limit this program "
             "runs under (ulimit -f)"},
        {{Kind::unwritable, "/h/s.json", "Too many levels of symbolic links", Refusal::lockIsLink,
          "/h/s.json.lock", ""},
         "/h/s.json could not be written: its lock /h/s.json.lock is a link, which is never "
         "followed" +
             unsaved + "remove the link (a new lock is made in its place)"},
        {{Kind::unwritable, "/h/s.json", "Is a directory", Refusal::lockIsFolder, "/h/s.json.lock",
          ""},
         "/h/s.json could not be written: its lock /h/s.json.lock is a folder" + unsaved +
             "remove the folder (a new lock is made in its place)"},
        {{Kind::unwritable, "/h/s.json", "Permission denied", Refusal::rights, "/h/s.json.lock",
          ""},
         "/h/s.json could not be written (Permission denied)" + unsaved +
             "give your user write rights to the file, its lock /h/s.json.lock and their folder"},
        {{Kind::unwritable, "/h/s.json", "Permission denied", Refusal::rights, "/h/dotfiles/s.json",
          ""},
         "/h/s.json could not be written (Permission denied)" + unsaved +
             "it is a link to /h/dotfiles/s.json: give your user write rights to that file and "
             "its folder /h/dotfiles"},
    };
    for (const auto& [problem, sentence] : cases) {
        SCOPED_TRACE(sentence);
        EXPECT_EQ(problem.sentence(), sentence);
    }
    EXPECT_EQ(cases[1].first.asidePath(), "/h/s.json.damaged");
    EXPECT_EQ(cases[2].first.asidePath(), "/h/dotfiles/s.json.damaged");
}

// The reason a failed write carries is the system's, as it came from the step that failed, and
// the remedy acts on what refused: the file the write replaces, or the lock.
TEST_F(SettingsFileProblemTest, AWriteThatFailsIsToldByTheSystemsReason) {
    using Refusal = SettingsFileProblem::Refusal;
    struct Case {
        const char* name;
        Status written;
        std::string reason;
        Refusal refusal;
        std::string refusedFile;
    };
    const Case cases[] = {
        {"full disk", Status::error(ENOSPC, "Could not write /h/.s.json.tmp-0: ...", "/h/s.json"),
         "No space left on device", Refusal::space, "/h/s.json"},
        {"quota", Status::error(EDQUOT, "Could not write /h/.s.json.tmp-0: ..."),
         "Disk quota exceeded", Refusal::space, "/h/s.json"},
        {"a file-size limit",
         Status::error(EFBIG, "Could not write /h/.s.json.tmp-0: ...", "/h/s.json"),
         "File too large", Refusal::sizeLimit, "/h/s.json"},
        {"read-only file system", Status::error(EROFS, "Could not create /h/.s.json.tmp-0: ..."),
         "Read-only file system", Refusal::rights, "/h/s.json"},
        // The folder refused to make the lock: no file of its own is named.
        {"no rights to make the lock",
         Status::error(EACCES, "Could not open the lock /h/s.json.lock: ..."), "Permission denied",
         Refusal::rights, "/h/s.json"},
        {"no rights to the lock",
         Status::error(EACCES, "Could not open the lock /h/s.json.lock: ...", "/h/s.json.lock"),
         "Permission denied", Refusal::rights, "/h/s.json.lock"},
        {"a link at the lock",
         Status::error(ELOOP, "Not locking /h/s.json.lock: it is a link", "/h/s.json.lock"),
         "Too many levels of symbolic links", Refusal::lockIsLink, "/h/s.json.lock"},
        {"a folder at the lock",
         Status::error(EISDIR, "Could not open the lock /h/s.json.lock: ...", "/h/s.json.lock"),
         "Is a directory", Refusal::lockIsFolder, "/h/s.json.lock"},
        // Links that loop are no matter of the lock.
        {"links that loop",
         Status::error(ELOOP, "Could not find the file to replace at /h/s.json: ...", "/h/s.json"),
         "Too many levels of symbolic links", Refusal::rights, "/h/s.json"},
        {"the folder a link ends in",
         Status::error(EACCES, "Could not create /d/.s.json.tmp-0: ...", "/d/s.json"),
         "Permission denied", Refusal::rights, "/d/s.json"},
        {"no system reason", Status::error(-1, "nothing written"), "nothing written",
         Refusal::rights, "/h/s.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = SettingsFileProblem::of(Status(), c.written, "/h/s.json");
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->kind, SettingsFileProblem::Kind::unwritable);
        EXPECT_EQ(problem->reason, c.reason);
        EXPECT_EQ(problem->refusal, c.refusal);
        EXPECT_EQ(problem->refusedFile, c.refusedFile);
        EXPECT_EQ(problem->outOfSpace(), c.refusal == Refusal::space);
        EXPECT_EQ(problem->refusedThroughLink(), c.refusedFile == "/d/s.json");
        EXPECT_EQ(problem->refusedAtLock(),
                  c.refusal == Refusal::rights && c.refusedFile == "/h/s.json.lock");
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
