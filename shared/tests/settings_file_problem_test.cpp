#include "shared/settings_file_problem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = root() / ("settings-" + std::to_string(index++) + ".json");
        if (c.exists && !c.contents) std::filesystem::create_directory(file);
        if (c.exists && c.contents) std::ofstream(file) << *c.contents;
        const auto defaults = UserDefaults::atPath(file);
        const auto problem = SettingsFileProblem::of(*defaults);
        ASSERT_EQ(problem.has_value(), c.kind.has_value());
        if (!problem) continue;
        EXPECT_EQ(problem->kind, *c.kind);
        EXPECT_EQ(problem->file, file.string());
        EXPECT_EQ(problem->reason, c.reason);
        EXPECT_EQ(problem->damaged(), *c.kind == Kind::damaged);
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
}

}  // namespace
}  // namespace tolvane
