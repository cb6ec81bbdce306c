#include "platform/foundation/user_defaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/foundation/file_store.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/stored_json.h"
#include "platform/foundation/testing/child_processes.h"
#include "platform/foundation/testing/file_contents.h"
#include "platform/foundation/testing/file_modes_count.h"
#include "platform/foundation/testing/file_size_limit.h"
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
    ASSERT_TRUE(test_support::replaceFileContents(file(), R"({"key": 2})"));
    EXPECT_EQ(defaults->integer("key"), 2);
    // Same size, same content length: the new identity is enough.
    ASSERT_TRUE(test_support::replaceFileContents(file(), R"({"key": 3})"));
    EXPECT_EQ(defaults->integer("key"), 3);
    std::filesystem::remove(file());
    EXPECT_FALSE(defaults->object("key").has_value());
}

TEST_F(UserDefaultsTest, AFileThatDoesNotDecodeReadsEmptyAndIsNeverWrittenOver) {
    std::filesystem::create_directories(file().parent_path());
    for (const char* content : {"{ not json", "[1, 2]"}) {
        { std::ofstream(file()) << content; }
        auto defaults = UserDefaults::atPath(file());
        EXPECT_FALSE(defaults->object("anything").has_value()) << content;
        EXPECT_EQ(defaults->readStatus().code(), EILSEQ) << content;
        LogCapture capture;
        // Writing one key over it would lose every other setting the user may still have there.
        EXPECT_FALSE(defaults->set("fresh", "value")) << content;
        EXPECT_FALSE(defaults->update("fresh", [](const auto&) { return PropertyValue(1); }))
            << content;
        EXPECT_FALSE(defaults->remove("anything")) << content;
        EXPECT_EQ(test_support::fileContents(file()), content);
        EXPECT_FALSE(std::filesystem::exists(file().string() + ".corrupt")) << content;
        EXPECT_EQ(capture.matching("Not writing fresh").size(), 2u) << content;
        // Told as damaged, as readStatus() tells it: it was read, it holds no JSON object.
        EXPECT_EQ(capture
                      .matching(file().string() + " is damaged (not a JSON object) and is kept "
                                                  "as it is")
                      .size(),
                  3u);
        EXPECT_TRUE(capture.matching("could not be read").empty());
    }
    // Once the file reads again, writes go on from what it holds.
    ASSERT_TRUE(test_support::replaceFileContents(file(), R"({"kept": 1})"));
    auto defaults = UserDefaults::atPath(file());
    EXPECT_TRUE(defaults->readStatus().ok());
    ASSERT_TRUE(defaults->set("fresh", "value"));
    EXPECT_EQ(defaults->integer("kept"), 1);
    EXPECT_EQ(defaults->string("fresh"), "value");
}

TEST_F(UserDefaultsTest, MembersThatDoNotDecodeSurviveWritesOfOtherKeys) {
    std::filesystem::create_directories(file().parent_path());
    ASSERT_TRUE(test_support::replaceFileContents(file(), R"({"odd": {"$data": 5}, "n": 1})"));
    auto defaults = UserDefaults::atPath(file());
    EXPECT_FALSE(defaults->object("odd").has_value());
    ASSERT_TRUE(defaults->set("n", 2));
    auto raw = nlohmann::json::parse(*test_support::fileContents(file()));
    EXPECT_EQ(raw["odd"], nlohmann::json::parse(R"({"$data": 5})"));
    EXPECT_EQ(raw["n"], 2);
}

TEST_F(UserDefaultsTest, SuiteAndStandardStoresLiveWhereTheUserExpects) {
    auto suite = UserDefaults::suite("Q7R2ZK5T9W.app.tolvane.mac");
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->path(), home.configHome() / "tolvane" / "Q7R2ZK5T9W.app.tolvane.mac" /
                                 "Q7R2ZK5T9W.app.tolvane.mac.json");
    ASSERT_TRUE(suite->set("k", 1));
    EXPECT_TRUE(std::filesystem::exists(suite->path()));
    EXPECT_EQ(UserDefaults::suite("../escape"), nullptr);

    auto standard = UserDefaults::standard();
    EXPECT_EQ(standard->path(), home.configHome() / "tolvane" / "app.tolvane.mac.json");
}

TEST_F(UserDefaultsTest, TheStandardStoresFolderIsPrivate) {
    auto standard = UserDefaults::standard();
    ASSERT_TRUE(standard->set("k", 1));
    struct stat info {};
    ASSERT_EQ(stat(standard->path().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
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
    auto raw = nlohmann::json::parse(*test_support::fileContents(file()));
    EXPECT_EQ(raw.size(), 3u * kKeys);
}

TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsNeverReplaced) {
    const std::string settings = R"({"a":1,"b":2})";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool inChildProcess;  // the store is used by a process that may not open the file
    };
    const Case cases[] = {
        {"a folder at the path", [&] { std::filesystem::create_directories(file()); }, false},
        {"a file the process may not open",
         [&] {
             // As root, the child gives up its rights: the folder is its own, the file is not
             // readable to it (EACCES), as a file with rights 000 is to its owner.
             std::filesystem::create_directories(file().parent_path());
             ASSERT_TRUE(test_support::replaceFileContents(file(), settings));
             ASSERT_EQ(chmod(home.root().c_str(), 0711), 0);
             ASSERT_EQ(chown(file().parent_path().c_str(), 65534, 65534), 0);
             ASSERT_EQ(chown(file().c_str(), 65534, 65534), 0);
             ASSERT_EQ(chmod(file().c_str(), 0), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(file().parent_path());
        c.prepare();
        auto attempt = [&] {
            auto defaults = UserDefaults::atPath(file());
            bool refused = !defaults->set("c", 3) && !defaults->remove("a");
            // It reads as the defaults meanwhile, and says why.
            const Status why = defaults->readStatus();
            return refused && !defaults->object("a").has_value() && !why.ok() && why.code() > 0 &&
                   !why.message().empty();
        };
        if (c.inChildProcess) {
            int status = inChild([&] {
                if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
                return attempt() ? 0 : 1;
            });
            EXPECT_EQ(status, 0) << c.name;
            ASSERT_EQ(chmod(file().c_str(), 0600), 0);
            EXPECT_EQ(test_support::fileContents(file()), settings) << c.name;
        } else {
            LogCapture capture;
            EXPECT_TRUE(attempt()) << c.name;
            EXPECT_TRUE(std::filesystem::is_directory(file())) << c.name;
            // The log gives the system's reason, as readStatus() does.
            EXPECT_EQ(capture
                          .matching(file().string() + " could not be read (Is a directory) and "
                                                      "is kept as it is")
                          .size(),
                      2u);
        }
        EXPECT_FALSE(std::filesystem::exists(file().string() + ".corrupt")) << c.name;
    }
}

// A file whose rights are taken away while it is in use (chmod 000: its size, time and inode stay
// as they were) is told as unreadable at the next read, in this process and any other that read
// it before, and read again once its rights are back; the cached copy is never shown meanwhile.
TEST_F(UserDefaultsTest, AFileMadeUnreadableWhileInUseIsToldAtTheNextReadAndReadOnceItOpens) {
    auto defaults = UserDefaults::atPath(file());
    ASSERT_TRUE(defaults->set("a", 1));
    test_support::FileModesCount::letThrough(home.root(), file());
    auto readAsUser = [&](const std::function<void()>& reads) {
        test_support::FileModesCount asUser;
        if (!asUser.active()) GTEST_SKIP() << "root may not change its file-system user here";
        reads();
    };
    readAsUser([&] {
        EXPECT_TRUE(defaults->readStatus().ok());
        EXPECT_EQ(defaults->integer("a"), 1);
    });
    if (IsSkipped()) return;

    ASSERT_EQ(chmod(file().c_str(), 0), 0);
    readAsUser([&] {
        const Status why = defaults->readStatus();
        EXPECT_EQ(why.code(), EACCES);
        EXPECT_EQ(why.message(), std::strerror(EACCES));
        EXPECT_FALSE(defaults->object("a"));
        // Another store object of the same file shares what was read: it is told the same.
        EXPECT_EQ(UserDefaults::atPath(file())->readStatus().code(), EACCES);
        // Nothing is written over a file that cannot be read.
        EXPECT_EQ(defaults->trySet("b", 2).code(), EACCES);
    });

    ASSERT_EQ(chmod(file().c_str(), 0644), 0);
    readAsUser([&] {
        EXPECT_TRUE(defaults->readStatus().ok());
        EXPECT_EQ(defaults->integer("a"), 1);
        EXPECT_FALSE(defaults->object("b"));
    });
}

// A file that reads but cannot be written: the write and a try of it say why, as the system gave
// it, the file keeps what it holds, no temporary file is left, and the try succeeds once the
// write can be made again.
TEST_F(UserDefaultsTest, AWriteThatFailsOnAFileThatReadsSaysWhy) {
    const std::string settings = R"({"a":1,"b":2})";
    struct Case {
        const char* name;
        int error;
        bool asNobody;  // else under a file-size limit (root is not stopped by a folder's rights)
    };
    const Case cases[] = {
        {"a file-size limit (a full disk)", EFBIG, false},
        // Readable to nobody, in a folder nobody may not write: its lock cannot be made.
        {"a folder the process may not write", EACCES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file().parent_path());
        std::filesystem::create_directories(file().parent_path());
        ASSERT_TRUE(test_support::replaceFileContents(file(), settings));
        auto attempt = [&]() -> int {
            auto defaults = UserDefaults::atPath(file());
            if (!defaults->readStatus().ok()) return 2;
            const Status set = defaults->trySet("c", int64_t{3});
            const Status updated = defaults->tryUpdate(
                "a", [](const auto&) { return std::optional<PropertyValue>(int64_t{5}); });
            const Status tried = defaults->writeStatus();
            if (set.code() != c.error || updated.code() != c.error || tried.code() != c.error)
                return 3;
            if (set.message().find(std::strerror(c.error)) == std::string::npos) return 4;
            if (defaults->integer("a") != 1 || defaults->object("c")) return 5;
            return 0;
        };
        if (c.asNobody) {
            ASSERT_EQ(chmod(home.root().c_str(), 0711), 0);
            ASSERT_EQ(chmod(file().parent_path().c_str(), 0755), 0);
            ASSERT_EQ(chown(file().c_str(), 65534, 65534), 0);
            ASSERT_EQ(chmod(file().c_str(), 0444), 0);
            EXPECT_EQ(inChild([&] {
                          if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                              return 10;
                          return attempt();
                      }),
                      0);
        } else {
            test_support::FileSizeLimit full;
            EXPECT_EQ(attempt(), 0);
        }
        EXPECT_EQ(test_support::fileContents(file()), settings);
        for (const auto& entry : std::filesystem::directory_iterator(file().parent_path())) {
            EXPECT_FALSE(FileStore::isTemporaryOf(entry.path().filename().string(),
                                                  file().filename().string()))
                << entry.path();
        }
        // Writable again: the try succeeds and leaves the file as it is.
        EXPECT_TRUE(UserDefaults::atPath(file())->writeStatus().ok());
        EXPECT_EQ(test_support::fileContents(file()), settings);
    }
}

TEST_F(UserDefaultsTest, FilesTooDeepOrTooLargeReadEmptyAndAreNeverWrittenOver) {
    auto nested = [](size_t levels) {
        return std::string(levels, '[') + "1" + std::string(levels, ']');
    };
    std::string large = R"({"a":1,"pad":")" + std::string(FileStore::defaultSizeLimit, 'x') + "\"}";
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        // 20,000 levels in 40 KB crashed every process that read the suite.
        {"a member nested 20,000 levels", R"({"a":1,"deep":)" + nested(20'000) + "}"},
        // The status write of a decode replaced such a file with its own record alone.
        {"a member nested 100,000 levels", R"({"a":1,"deep":)" + nested(100'000) + "}"},
        {"a member one level past the limit",
         R"({"a":1,"deep":)" + nested(StoredJSON::maxDepth) + "}"},
        // A valid object just over 4 MiB: reading it whole would let any size in.
        {"an object just over the size limit", large},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(file().parent_path());
        std::filesystem::create_directories(file().parent_path());
        { std::ofstream(file(), std::ios::binary) << c.content; }
        auto defaults = UserDefaults::atPath(file());
        EXPECT_FALSE(defaults->object("a").has_value()) << c.name;
        EXPECT_FALSE(defaults->set("fresh", 1)) << c.name;
        EXPECT_FALSE(defaults->object("fresh").has_value()) << c.name;
        EXPECT_EQ(std::filesystem::file_size(file()), c.content.size()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(file().string() + ".corrupt")) << c.name;
    }

    // One level less than the limit inside the file's own object reads back.
    {
        std::ofstream(file(), std::ios::binary)
            << R"({"a":)" + nested(StoredJSON::maxDepth - 1) + "}";
    }
    auto defaults = UserDefaults::atPath(file());
    ASSERT_TRUE(defaults->object("a").has_value());
    EXPECT_EQ(defaults->object("a")->nestingDepth(1000), StoredJSON::maxDepth - 1);
}

TEST_F(UserDefaultsTest, UpdateChangesAKeyFromItsStoredValueOrLeavesTheFile) {
    auto defaults = UserDefaults::atPath(file());
    std::vector<std::optional<PropertyValue>> seen;
    auto increment = [&](const std::optional<PropertyValue>& current) {
        seen.push_back(current);
        return PropertyValue(current ? current->asInteger().value_or(0) + 1 : 1);
    };
    ASSERT_TRUE(defaults->update("n", increment));
    // Another writer's value is what the next change builds on, not this process's cached copy.
    ASSERT_TRUE(UserDefaults::atPath(file())->set("n", 10));
    ASSERT_TRUE(defaults->update("n", increment));
    EXPECT_EQ(seen, (std::vector<std::optional<PropertyValue>>{std::nullopt, PropertyValue(10)}));
    EXPECT_EQ(defaults->integer("n"), 11);

    // None leaves the file untouched; a value without a JSON form is refused.
    const auto before = FileStore(file()).stat().identity;
    EXPECT_TRUE(defaults->update("n", [](const auto&) { return std::nullopt; }));
    EXPECT_EQ(FileStore(file()).stat().identity, before);
    EXPECT_FALSE(defaults->update("n", [](const auto&) { return PropertyValue(std::nan("")); }));
    EXPECT_EQ(defaults->integer("n"), 11);
}

TEST(ChildProcess, AppendsItsNameToASharedList) {
    CHILD_PROCESS_ONLY();
    auto defaults = UserDefaults::atPath(std::filesystem::path(getenv("HOME")) / "list.json");
    const std::string name = "writer-" + std::to_string(test_support::childIndex());
    ASSERT_TRUE(defaults->update("names", [&](const std::optional<PropertyValue>& current) {
        PropertyValue::Array names;
        if (current && current->is<PropertyValue::Array>())
            names = *current->get<PropertyValue::Array>();
        names.emplace_back(name);
        return PropertyValue(std::move(names));
    }));
}

TEST_F(UserDefaultsTest, TwentyProcessesChangingOneListAtOnceKeepEveryChange) {
    std::filesystem::create_directories(home.home());
    ASSERT_TRUE(test_support::runChildProcessesTogether("AppendsItsNameToASharedList", 20));
    auto names = UserDefaults::atPath(home.home() / "list.json")->object("names");
    ASSERT_TRUE(names && names->is<PropertyValue::Array>());
    std::set<std::string> distinct;
    for (const auto& name : *names->get<PropertyValue::Array>())
        distinct.insert(*name.get<std::string>());
    EXPECT_EQ(names->get<PropertyValue::Array>()->size(), 20u);
    EXPECT_EQ(distinct.size(), 20u);
}

TEST_F(UserDefaultsTest, ValuesNestedTooDeeplyToReadBackAreRefused) {
    auto nestedValue = [](size_t levels) {
        PropertyValue value(1);
        for (size_t i = 0; i < levels; ++i) value = PropertyValue(PropertyValue::Array{value});
        return value;
    };
    // A dictionary shaped like a tag is wrapped, a level more in the file.
    auto taggedValue = [](size_t levels) {
        PropertyValue value(1);
        for (size_t i = 0; i < levels; ++i)
            value = PropertyValue(PropertyValue::Dictionary{{"$data", value}});
        return value;
    };
    struct Case {
        const char* name;
        PropertyValue value;
        bool stored;
    };
    const Case cases[] = {
        {"deepest that reads back", nestedValue(StoredJSON::maxDepth - 1), true},
        {"one level deeper", nestedValue(StoredJSON::maxDepth), false},
        {"a thousand levels", nestedValue(1'000), false},
        {"tags doubling the depth", taggedValue(StoredJSON::maxDepth / 2), false},
        {"tags within the limit", taggedValue(StoredJSON::maxDepth / 2 - 1), true},
    };
    auto defaults = UserDefaults::atPath(file());
    ASSERT_TRUE(defaults->set("kept", 1));
    for (const auto& c : cases) {
        EXPECT_EQ(defaults->set("value", c.value), c.stored) << c.name;
        auto reader = UserDefaults::atPath(file());
        EXPECT_EQ(reader->object("value") == c.value, c.stored) << c.name;
        EXPECT_EQ(reader->integer("kept"), 1) << c.name;
        defaults->remove("value");
    }
}

}  // namespace
}  // namespace tolvane
