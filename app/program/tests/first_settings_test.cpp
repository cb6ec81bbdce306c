// tolvane-first-settings, run as scripts/run runs it: a record is stored once, and a settings
// file it cannot write is reported, never announced as saved.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/testing/file_contents.h"
#include "platform/foundation/testing/temp_home.h"
#include "shared/translation_settings.h"

extern char** environ;

namespace tolvane {
namespace {

struct ProgramRun {
    int status = -1;  // the exit status; 124 when it did not end within the time allowed
    std::string out;
    std::string err;
};

// Runs the program under timeout(1), so that a run blocked on a FIFO fails the test instead of
// hanging it.
ProgramRun runFirstSettings(const std::filesystem::path& folder) {
    const std::string outFile = (folder / "out.txt").string();
    // Standard error through a pipe, which no file-size limit of the run cuts short.
    int errPipe[2] = {-1, -1};
    if (pipe(errPipe) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::string timeout = "timeout", seconds = "20", program = TOLVANE_FIRST_SETTINGS_PROGRAM;
    char* argv[] = {timeout.data(), seconds.data(), program.data(), nullptr};
    // The program starts with SIGXFSZ's default action, as a shell starts it, whatever this
    // process does with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    ProgramRun run;
    if (posix_spawnp(&pid, "timeout", &actions, &attributes, argv, environ) == 0) {
        close(errPipe[1]);
        errPipe[1] = -1;
        char buffer[4096];
        for (ssize_t n; (n = read(errPipe[0], buffer, sizeof buffer)) > 0;)
            run.err.append(buffer, n);
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    run.out = test_support::fileContents(outFile).value_or("");
    if (errPipe[1] >= 0) close(errPipe[1]);
    close(errPipe[0]);
    return run;
}

class FirstSettingsTest : public ::testing::Test {
  protected:
    std::filesystem::path suiteFile() { return TranslationSettings::sharedDefaults()->path(); }
    test_support::TemporaryHome home;
};

TEST_F(FirstSettingsTest, StoresTheRecordOnceAndLeavesAStoredOneAlone) {
    ProgramRun first = runFirstSettings(home.root());
    EXPECT_EQ(first.status, 0);
    auto stored = TranslationSettings::load(*TranslationSettings::sharedDefaults());
    // Both reach an English base (French through Spanish), so both are said to be translated.
    if (TranslationSettings::normalizedLanguage(stored.baseLanguage) == "en") {
        EXPECT_EQ(first.out, "settings saved: Spanish and French are translated automatically\n");
        EXPECT_EQ(stored.translateLanguages, (std::vector<std::string>{"es", "fr"}));
    }
    EXPECT_NE(first.out.find("settings saved"), std::string::npos);
    EXPECT_EQ(stored.version, 2);

    auto changed = stored;
    changed.translateLanguages = {"de"};
    changed.detectLanguages.push_back("de");
    ASSERT_TRUE(TranslationSettings::trySave(changed, *TranslationSettings::sharedDefaults(),
                                             [](const auto&) { return true; }));
    const auto before = test_support::fileContents(suiteFile());
    ProgramRun second = runFirstSettings(home.root());
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(test_support::fileContents(suiteFile()), before);
}

// Each run says what happened to the file: one it could not read (the system refused it, or it
// holds no settings) is kept as it is and said to be unread, with its remedy; one it read but could
// not write is said to be unwritten, with the system's reason and its remedy. What it logs on the
// way tells the same reason.
TEST_F(FirstSettingsTest, ASettingsFileThatCannotBeUsedIsReportedAsItIsAndLeftAsItIs) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::string says;  // after the file's path
        bool fileSizeLimit = false;
        std::string logs = {};       // a line logged before the message, after the file's path
        std::string neverSaid = {};  // in any line
    };
    const auto lock = [](const std::filesystem::path& file) {
        return std::filesystem::path(file.string() + ".lock");
    };
    const Case cases[] = {
        {"a folder", [](const auto& file) { std::filesystem::create_directories(file); },
         " could not be read (Is a directory); it is kept as it is\n"},
        {"a FIFO", [](const auto& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         " could not be read ("},
        {"a value nested 100,000 levels",
         [](const auto& file) {
             std::ofstream(file) << R"({"TolvaneUsage.Enabled":false,"deep":)"
                                 << std::string(100'000, '[') << std::string(100'000, ']') << "}";
         },
         " holds no settings that can be read (not a JSON object); it is kept as it is: move it "
         "aside to "},
        {"not JSON", [](const auto& file) { std::ofstream(file) << "{\"a\":"; },
         " holds no settings that can be read (not a JSON object); it is kept as it is: move it "
         "aside to ",
         false, " is damaged (not a JSON object) and is kept as it is\n", "could not be read"},
        // Read, but a file-size limit of one byte, which the run inherits, refuses the write:
        // no room on a disk would mend it.
        {"a file-size limit", [](const auto& file) { std::ofstream(file) << R"({"a":1})"; },
         " could not be written (File too large); the change was not saved and the file is kept "
         "as it is: a limit on file sizes refuses a file that large: raise the limit this "
         "program runs under (ulimit -f)\n",
         true, "", "free some space"},
        {"a link at its lock",
         [&](const auto& file) {
             std::ofstream(file) << R"({"a":1})";
             std::filesystem::create_symlink(file.parent_path() / "elsewhere", lock(file));
         },
         " could not be written: its lock " + lock(suiteFile()).string() +
             " is a link, which is never followed; the change was not saved and the file is "
             "kept as it is: remove the link (a new lock is made in its place)\n",
         false, "", "write rights"},
        {"a folder at its lock",
         [&](const auto& file) {
             std::ofstream(file) << R"({"a":1})";
             std::filesystem::create_directory(lock(file));
         },
         " could not be written: its lock " + lock(suiteFile()).string() +
             " is a folder; the change was not saved and the file is kept as it is: remove the "
             "folder (a new lock is made in its place)\n",
         false, "", "write rights"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = suiteFile();
        std::filesystem::remove_all(file);
        std::filesystem::remove_all(lock(file));
        std::filesystem::create_directories(file.parent_path());
        c.make(file);
        const auto kind = std::filesystem::status(file).type();
        const auto size =
            std::filesystem::is_regular_file(file) ? std::filesystem::file_size(file) : 0;
        rlimit saved{};
        sighandler_t previous = SIG_DFL;
        if (c.fileSizeLimit) {
            getrlimit(RLIMIT_FSIZE, &saved);
            previous = signal(SIGXFSZ, SIG_IGN);
            rlimit tiny = saved;
            tiny.rlim_cur = 1;
            setrlimit(RLIMIT_FSIZE, &tiny);
        }
        ProgramRun run = runFirstSettings(home.root());
        if (c.fileSizeLimit) {
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, previous);
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.find("settings saved"), std::string::npos);
        const std::string said =
            "tolvane-first-settings: settings not saved: " + file.string() + c.says;
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        if (!c.logs.empty()) {
            const size_t logged = run.err.find(file.string() + c.logs);
            EXPECT_NE(logged, std::string::npos) << run.err;
            EXPECT_LT(logged, run.err.find(said)) << run.err;
        }
        if (!c.neverSaid.empty()) {
            EXPECT_EQ(run.err.find(c.neverSaid), std::string::npos) << run.err;
        }
        EXPECT_EQ(std::filesystem::status(file).type(), kind);
        if (std::filesystem::is_regular_file(file)) {
            EXPECT_EQ(std::filesystem::file_size(file), size);
        }
    }
}

}  // namespace
}  // namespace tolvane
