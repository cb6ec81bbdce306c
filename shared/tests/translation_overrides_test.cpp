/*
 * Checks the store of translation overrides, kept by key in a JSON file or in memory alone, and
 * how a message's override is combined with its sender's rule. Stores on the same file see each
 * other's writes, also between processes, because a store takes account of the file's present
 * state both when it reads and when it writes. Files that do not decode are moved aside before the
 * next write, while a path that cannot be read as a file is left alone. Most tests use a file in a
 * temporary home, and the cross-process test uses the shared container inside it.
 */
#include "shared/translation_overrides.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/foundation/testing/file_contents.h"
#include "shared/tests/shared_test_support.h"
#include "shared/translation_storage.h"

namespace tolvane {
namespace {

using Mode = TranslationOverride::Mode;

// The time is given in seconds since the reference date, so the age order of entries is fixed by
// the test and not by the real clock.
TranslationOverride make(std::optional<Mode> mode, std::optional<std::string> language, double at) {
    return TranslationOverride{mode, std::move(language),
                               Date::fromTimeIntervalSinceReferenceDate(at)};
}

class TranslationOverridesTest : public testing_support::IsolatedHome {
  protected:
    std::filesystem::path file() { return root() / "overrides.json"; }
    // The stream is a temporary that closes at the end of the statement, so a store opened next
    // sees the whole text. Binary mode keeps the bytes as given, which the later comparisons with
    // the kept copy need.
    void write(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }
};

TEST_F(TranslationOverridesTest, ResolvePrefersAPerMessageModeAndKeepsItsLanguageUnderASenderRule) {
    struct Case {
        const char* name;
        std::optional<TranslationOverride> perMessage;
        std::optional<TranslationOverride> sender;
        // When false, resolve gets no sender key, so a rule in the sender store must have no
        // effect.
        bool hasSender;
        std::optional<TranslationOverride> expected;
    };
    const auto message = make(Mode::always, "fr", 100);
    const auto languageOnly = make(std::nullopt, "fr", 100);
    const auto never = make(Mode::never, std::nullopt, 50);
    const auto always = make(Mode::always, std::nullopt, 50);
    // In the second case the mode comes from the sender rule, while "fr" and the time 100 stay
    // with the message. A sender rule on its own yields the distant past and not its own time of
    // 50.
    const Case cases[] = {
        {"message mode wins", message, never, true, message},
        {"language survives sender mode", languageOnly, never, true, make(Mode::never, "fr", 100)},
        {"sender alone: distant past", std::nullopt, always, true,
         TranslationOverride{Mode::always, std::nullopt, Date::distantPast()}},
        {"no sender key", languageOnly, always, false, languageOnly},
        {"sender rule without mode", languageOnly, make(std::nullopt, "de", 1), true, languageOnly},
        {"nothing at all", std::nullopt, std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        TranslationOverrides emails(std::nullopt), senders(std::nullopt);
        if (c.perMessage) emails.set(c.perMessage, "mid-1");
        if (c.sender) senders.set(c.sender, "a@example.com");
        // A sender rule without a mode is empty only when it has no language either.
        auto resolved = TranslationOverrides::resolve(
            "mid-1", c.hasSender ? std::optional<std::string>("a@example.com") : std::nullopt,
            emails, senders);
        EXPECT_EQ(resolved, c.expected) << c.name;
    }
}

TEST_F(TranslationOverridesTest, SetStoresReplacesAndRemoves) {
    TranslationOverrides store(file());
    store.set(make(Mode::never, "fr", 10), "k");
    EXPECT_EQ(store.lookup("k"), make(Mode::never, "fr", 10));
    // Replaces the whole entry and does not merge: the earlier "fr" is gone, hence the dash in the
    // signature.
    store.set(make(Mode::always, std::nullopt, 11), "k");
    EXPECT_EQ(store.lookup("k")->signature(), "always/-");
    // An override with neither mode nor language says nothing, so setting one removes the key,
    // just as setting nullopt does.
    store.set(make(std::nullopt, std::nullopt, 12), "k");
    EXPECT_EQ(store.count(), 0u);
    store.set(make(Mode::never, std::nullopt, 12), "k");
    store.set(std::nullopt, "k");
    EXPECT_FALSE(store.lookup("k"));

    EXPECT_EQ(make(Mode::never, "fr", 0).signature(), "never/fr");
    EXPECT_EQ(make(std::nullopt, "de", 0).signature(), "-/de");
    EXPECT_EQ(make(std::nullopt, std::nullopt, 0).signature(), "-/-");
}

TEST_F(TranslationOverridesTest, StoredFormIsTheDocumentedJson) {
    TranslationOverrides store(file());
    store.set(make(Mode::never, "fr", 12.5), "mid-abc");
    auto text = test_support::fileContents(file());
    ASSERT_TRUE(text);
    // The exact text matters, including the key order and the time as a plain number. Other tests
    // show that an absent language is left out and not written as null.
    EXPECT_EQ(*text, R"({"mid-abc":{"language":"fr","mode":"never","updated":12.5}})");
    store.removeAll();
    // Removing everything leaves a file with an empty object and does not delete it.
    EXPECT_EQ(*test_support::fileContents(file()), "{}");
}

TEST_F(TranslationOverridesTest, TheCapDropsTheOldestEntry) {
    // In memory: the cap does not depend on the file, and 5000 synced writes would be slow.
    TranslationOverrides store(std::nullopt);
    // The times rise with i, so k0 at 1000 is the oldest. The store is then exactly full, and
    // adding "newest" pushes k0 out.
    for (int i = 0; i < int(TranslationOverrides::maxEntries); ++i)
        store.set(make(Mode::never, std::nullopt, 1000 + i), "k" + std::to_string(i));
    store.set(make(Mode::always, std::nullopt, 5000000), "newest");
    EXPECT_EQ(store.count(), TranslationOverrides::maxEntries);
    EXPECT_FALSE(store.lookup("k0"));
    EXPECT_TRUE(store.lookup("newest"));
    // A new entry older than every other is itself the one dropped.
    store.set(make(Mode::always, std::nullopt, 1), "ancient");
    EXPECT_FALSE(store.lookup("ancient"));
    // The sorted list begins with the most recent entry.
    EXPECT_EQ(store.sortedEntries().front().first, "newest");
}

TEST_F(TranslationOverridesTest, SeesAnotherWriterAndADeletedFile) {
    // Both stores are opened before the file exists, so each must notice later what the other
    // wrote.
    TranslationOverrides mine(file()), theirs(file());
    mine.set(make(Mode::never, std::nullopt, 1), "a");
    EXPECT_TRUE(theirs.lookup("a"));
    theirs.set(make(Mode::always, std::nullopt, 2), "b");
    EXPECT_TRUE(mine.lookup("b"));
    EXPECT_EQ(mine.count(), 2u);
    std::filesystem::remove(file());
    EXPECT_EQ(mine.count(), 0u);
}

TEST_F(TranslationOverridesTest, AWriteAfterTheFileWasDeletedDoesNotBringBackItsEntries) {
    TranslationOverrides mine(file());
    mine.set(make(Mode::never, std::nullopt, 1), "a");
    std::filesystem::remove(file());
    // The write must start from the file as it is now. A store that wrote out its remembered
    // entries would bring "a" back.
    mine.set(make(Mode::always, std::nullopt, 2), "b");
    EXPECT_FALSE(mine.lookup("a"));
    EXPECT_EQ(mine.count(), 1u);
    EXPECT_EQ(*test_support::fileContents(file()), R"({"b":{"mode":"always","updated":2.0}})");
}

TEST_F(TranslationOverridesTest, AnUnreadableFileReadsEmptyAndIsKeptAsideBeforeTheNextWrite) {
    // Entry "b" is valid by itself, but the unknown mode in "a" makes the whole file unreadable,
    // so the count is 0 and not 1. The next text in the list lacks the time, and the last is not
    // JSON.
    const std::string bad =
        R"({"a":{"mode":"sometimes","updated":1},"b":{"mode":"never","updated":2}})";
    for (const std::string& content :
         {bad, std::string(R"({"a":{"mode":"never"}})"), std::string("{oops")}) {
        write(content);
        TranslationOverrides store(file());
        EXPECT_EQ(store.count(), 0u) << content;
        store.set(make(Mode::never, std::nullopt, 3), "c");
        EXPECT_EQ(test_support::fileContents(file().string() + ".corrupt"), content);
        EXPECT_EQ(store.count(), 1u);
        // Clears the copy, so the next round finds only the one it made itself.
        std::filesystem::remove(file().string() + ".corrupt");
    }
}

TEST_F(TranslationOverridesTest, AFileThatCannotBeReadNowIsNeitherWrittenOverNorKeptAside) {
    // A folder at the path: not a file that does not decode, so nothing may replace it.
    std::filesystem::create_directories(file());
    TranslationOverrides store(file());
    EXPECT_EQ(store.count(), 0u);
    store.set(make(Mode::never, std::nullopt, 1), "a");
    // Both ways of writing, a set and a full removal, must leave the folder in place.
    store.removeAll();
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".corrupt"));
}

TEST_F(TranslationOverridesTest, FilesTooLargeOrTooDeepReadEmptyAndAreKeptAside) {
    const std::string entry = R"("a":{"mode":"never","updated":1})";
    // Both texts hold the valid entry "a", so failing to find it shows that the file is refused as
    // a whole. The padding alone is 4 << 20 = 4,194,304 bytes, and the text around it takes the
    // first file over the limit. The second is small but nests 20,000 arrays.
    const std::string cases[] = {
        // Valid, but over the 4 MiB a store reads.
        "{" + entry + R"(,"pad":{"updated":2,"language":")" + std::string(4 << 20, 'x') + "\"}}",
        "{" + entry + R"(,"deep":)" + std::string(20'000, '[') + std::string(20'000, ']') + "}",
    };
    for (const auto& content : cases) {
        write(content);
        TranslationOverrides store(file());
        EXPECT_FALSE(store.lookup("a"));
        store.set(make(Mode::always, std::nullopt, 3), "c");
        EXPECT_EQ(std::filesystem::file_size(file().string() + ".corrupt"), content.size());
        EXPECT_EQ(store.count(), 1u);
    }
}

TEST_F(TranslationOverridesTest, TextThatIsNotUtf8IsKeptInMemoryButNotWritten) {
    TranslationOverrides store(file());
    store.set(make(Mode::never, std::nullopt, 1), "good");
    // The byte c3 opens a two-byte UTF-8 sequence, and "(" cannot continue it, so this language
    // has no valid JSON form.
    store.set(make(std::nullopt, std::string("\xc3("), 2), "bad");
    EXPECT_EQ(store.count(), 2u);
    EXPECT_EQ(*test_support::fileContents(file()), R"({"good":{"mode":"never","updated":1.0}})");
}

TEST_F(TranslationOverridesTest, NoContainerMeansMemoryOnly) {
    TranslationOverrides store(std::nullopt);
    store.set(make(Mode::always, std::nullopt, 1), "k");
    store.set(make(Mode::never, std::nullopt, 2), "l");
    store.set(std::nullopt, "l");
    EXPECT_EQ(store.count(), 1u);
    // Nothing anywhere in the test's home: no store file, no lock, no temporary file.
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root())) {
        if (!entry.is_directory()) written.push_back(entry.path().string());
    }
    EXPECT_EQ(written, std::vector<std::string>{});
}

TEST_F(TranslationOverridesTest, SharedStoresLiveInTheContainer) {
    auto url = TranslationStorage::overridesURL();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->filename(), "TranslationOverrides.json");
    EXPECT_EQ(url->parent_path(), TranslationStorage::containerURL());
    EXPECT_EQ(TranslationStorage::senderRulesURL()->filename(), "SenderRules.json");
}

TEST_F(TranslationOverridesTest, TwoProcessesWritingAtOnceLoseNoEntry) {
    // Both children work in this test's container and write 100 entries to each store under keys
    // of their own, so 200 must remain in each. A write based on an outdated read would drop
    // entries of the other child.
    ASSERT_TRUE(testing_support::runChildProcessesTogether("WritesOverrides", 2));
    TranslationOverrides emails(TranslationStorage::overridesURL());
    TranslationOverrides senders(TranslationStorage::senderRulesURL());
    EXPECT_EQ(emails.count(), 200u);
    EXPECT_EQ(senders.count(), 200u);
}

TEST(ChildProcess, WritesOverrides) {
    CHILD_PROCESS_ONLY();
    TranslationOverrides emails(TranslationStorage::overridesURL());
    TranslationOverrides senders(TranslationStorage::senderRulesURL());
    // The index keeps the children's keys apart, so a missing entry means a lost write and not one
    // that was replaced.
    const std::string prefix = "p" + std::to_string(testing_support::childIndex()) + "-";
    for (int i = 0; i < 100; ++i) {
        emails.set(make(Mode::never, std::nullopt, i), prefix + std::to_string(i));
        senders.set(make(Mode::always, std::nullopt, i), prefix + std::to_string(i));
    }
}

}  // namespace
}  // namespace tolvane
