#include "platform/foundation/user_defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "platform/foundation/app_group_container.h"
#include "temp_home.h"

namespace tolvane {
namespace {

class UserDefaultsTest : public TemporaryHomeTest {
  protected:
    std::filesystem::path file() const { return home.root() / "store" / "defaults.json"; }

    // Runs `child` in a forked process and returns its exit status.
    static int inChild(const std::function<int()>& child) {
        pid_t pid = fork();
        if (pid == 0) _exit(child());
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(UserDefaultsTest, ValuesKeepTheirKindAndAccessorsAreStrict) {
    auto defaults = UserDefaults::atPath(file());
    EXPECT_TRUE(defaults->set("data", Data{1, 2, 3}));
    EXPECT_TRUE(defaults->set("string", "hello"));
    EXPECT_TRUE(defaults->set("number", 12));
    EXPECT_TRUE(defaults->set("double", 2.75));
    EXPECT_TRUE(defaults->set("flag", true));
    EXPECT_TRUE(defaults->set("yes", "YES"));
    EXPECT_TRUE(defaults->set("dictionary", PropertyValue::Dictionary{{"a", PropertyValue(1)}}));

    auto reader = UserDefaults::atPath(file());
    EXPECT_EQ(reader->data("data"), (Data{1, 2, 3}));
    EXPECT_FALSE(reader->data("string").has_value());
    EXPECT_EQ(reader->string("string"), "hello");
    EXPECT_FALSE(reader->string("number").has_value());
    EXPECT_EQ(reader->integer("number"), 12);
    EXPECT_EQ(reader->integer("double"), 2);
    EXPECT_EQ(reader->integer("string"), 0);
    EXPECT_EQ(reader->integer("absent"), 0);
    EXPECT_TRUE(reader->boolean("flag"));
    EXPECT_TRUE(reader->boolean("number"));
    EXPECT_TRUE(reader->boolean("yes"));
    EXPECT_FALSE(reader->boolean("string"));
    EXPECT_FALSE(reader->boolean("absent"));
    EXPECT_EQ(reader->object("double"), PropertyValue(2.75));
    ASSERT_TRUE(reader->dictionary("dictionary").has_value());
    EXPECT_EQ(reader->dictionary("dictionary")->at("a"), PropertyValue(1));
    EXPECT_FALSE(reader->dictionary("data").has_value());

    EXPECT_TRUE(defaults->remove("string"));
    EXPECT_TRUE(defaults->remove("never there"));
    EXPECT_FALSE(reader->object("string").has_value());
    EXPECT_EQ(reader->integer("number"), 12);

    struct stat info {};
    ASSERT_EQ(stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(UserDefaultsTest, ValuesWithoutAJSONFormAreRefusedAndNothingChanges) {
    auto defaults = UserDefaults::atPath(file());
    ASSERT_TRUE(defaults->set("kept", 1));
    EXPECT_FALSE(defaults->set("nan", std::nan("")));
    EXPECT_FALSE(defaults->set("nested", PropertyValue::Array{PropertyValue(INFINITY)}));
    EXPECT_FALSE(defaults->set("bytes", std::string("\xff\xfe")));
    EXPECT_FALSE(defaults->object("nan").has_value());
    EXPECT_EQ(defaults->integer("kept"), 1);
}

TEST_F(UserDefaultsTest, AChangeOfTheFileByAnotherWriterIsSeen) {
    auto defaults = UserDefaults::atPath(file());
    ASSERT_TRUE(defaults->set("key", 1));
    EXPECT_EQ(defaults->integer("key"), 1);
    ASSERT_TRUE(writeFileAtomically(file(), R"({"key": 2})"));
    EXPECT_EQ(defaults->integer("key"), 2);
    // Same size, same content length: the new identity is enough.
    ASSERT_TRUE(writeFileAtomically(file(), R"({"key": 3})"));
    EXPECT_EQ(defaults->integer("key"), 3);
    std::filesystem::remove(file());
    EXPECT_FALSE(defaults->object("key").has_value());
}

TEST_F(UserDefaultsTest, UnreadableFileReadsEmptyAndIsKeptAsideBeforeAWrite) {
    std::filesystem::create_directories(file().parent_path());
    { std::ofstream(file()) << "{ not json"; }
    auto defaults = UserDefaults::atPath(file());
    EXPECT_FALSE(defaults->object("anything").has_value());
    EXPECT_TRUE(defaults->remove("anything"));  // nothing to remove: the file stays as it is
    EXPECT_TRUE(std::filesystem::exists(file()));
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".corrupt"));

    ASSERT_TRUE(defaults->set("fresh", "value"));
    EXPECT_EQ(defaults->string("fresh"), "value");
    std::filesystem::path aside = file().string() + ".corrupt";
    EXPECT_EQ(readWholeFile(aside), "{ not json");

    // A newer unreadable version replaces the older one kept aside.
    { std::ofstream(file()) << "[1, 2]"; }
    EXPECT_FALSE(defaults->string("fresh").has_value());
    ASSERT_TRUE(defaults->set("again", 1));
    EXPECT_EQ(readWholeFile(aside), "[1, 2]");
    EXPECT_EQ(defaults->integer("again"), 1);
}

TEST_F(UserDefaultsTest, MembersThatDoNotDecodeSurviveWritesOfOtherKeys) {
    std::filesystem::create_directories(file().parent_path());
    ASSERT_TRUE(writeFileAtomically(file(), R"({"odd": {"$data": 5}, "n": 1})"));
    auto defaults = UserDefaults::atPath(file());
    EXPECT_FALSE(defaults->object("odd").has_value());
    ASSERT_TRUE(defaults->set("n", 2));
    auto raw = nlohmann::json::parse(*readWholeFile(file()));
    EXPECT_EQ(raw["odd"], nlohmann::json::parse(R"({"$data": 5})"));
    EXPECT_EQ(raw["n"], 2);
}

TEST_F(UserDefaultsTest, SuiteAndStandardStoresLiveWhereTheUserExpects) {
    auto suite = UserDefaults::suite("Q7R2ZK5T9W.app.tolvane.mac");
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->path(), home.dataHome() / "tolvane" / "Q7R2ZK5T9W.app.tolvane.mac" /
                                 "Library" / "Preferences" / "Q7R2ZK5T9W.app.tolvane.mac.json");
    ASSERT_TRUE(suite->set("k", 1));
    EXPECT_TRUE(std::filesystem::exists(suite->path()));
    EXPECT_EQ(UserDefaults::suite("../escape"), nullptr);

    auto standard = UserDefaults::standard();
    EXPECT_EQ(standard->path(), home.configHome() / "tolvane" / "app.tolvane.mac.json");
}

TEST_F(UserDefaultsTest, AWriteInAnotherProcessIsReadHere) {
    auto defaults = UserDefaults::atPath(file());
    ASSERT_TRUE(defaults->set("counter", 1));
    EXPECT_EQ(defaults->integer("counter"), 1);
    int status = inChild([&] {
        auto child = UserDefaults::atPath(file());
        if (child->integer("counter") != 1) return 1;
        return child->set("counter", 2) && child->set("fromChild", "yes") ? 0 : 2;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(defaults->integer("counter"), 2);
    EXPECT_EQ(defaults->string("fromChild"), "yes");
}

TEST_F(UserDefaultsTest, ConcurrentWritersOfDistinctKeysLoseNothing) {
    constexpr int kKeys = 200;
    std::filesystem::create_directories(file().parent_path());
    auto writeKeys = [&](const std::string& prefix) {
        auto store = UserDefaults::atPath(file());
        for (int i = 0; i < kKeys; ++i) {
            if (!store->set(prefix + std::to_string(i), i)) return 1;
        }
        return 0;
    };
    pid_t pid = fork();
    if (pid == 0) _exit(writeKeys("child."));
    // Two threads here and the child process write at the same time.
    int threadResult = -1;
    std::thread thread([&] { threadResult = writeKeys("thread."); });
    int parentResult = writeKeys("parent.");
    thread.join();
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(parentResult, 0);
    ASSERT_EQ(threadResult, 0);

    auto reader = UserDefaults::atPath(file());
    for (const char* prefix : {"child.", "parent.", "thread."}) {
        for (int i = 0; i < kKeys; ++i) {
            auto key = prefix + std::to_string(i);
            ASSERT_EQ(reader->object(key), PropertyValue(i)) << key;
        }
    }
    auto raw = nlohmann::json::parse(*readWholeFile(file()));
    EXPECT_EQ(raw.size(), 3u * kKeys);
}

}  // namespace
}  // namespace tolvane
