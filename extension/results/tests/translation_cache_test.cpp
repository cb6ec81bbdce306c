/*
 * Exercises a translation cache with a memory level in front of a folder of entry files. An entry
 * is found by a message key together with a settings signature, which are hashed into the file
 * name, so a changed signature leads to another file. Most tests share a fixture with a temporary
 * folder and a fixed clock, and build a second cache on the same folder to empty the memory level
 * and force a read from disk. Constructing a cache also prunes the folder, so the pruning tests
 * must lay out their files before that call.
 */
#include "extension/results/translation_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "extension/results/cache_folder.h"
#include "platform/foundation/crypto.h"
#include "shared/tests/shared_test_support.h"
#include "shared/translation_storage.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Entry = TranslationCache::Entry;

// The detection list is deliberately out of alphabetical order, so the expected signatures show
// that it gets sorted.
TranslationSettings sampleSettings() {
    TranslationSettings settings;
    settings.enabled = true;
    settings.baseLanguage = "en";
    settings.detectLanguages = {"fr", "en", "de"};
    settings.translateLanguages = {"fr"};
    return settings;
}

// Marked as translated, so the message must not be empty: such an entry would be written but
// refused when read from disk.
Entry translatedEntry(std::string bytes = "From: a\r\n\r\nHello\r\n") {
    return Entry{"translate:es", "es", 0.9, false, true, std::move(bytes), std::string("{}")};
}

// The stream is a temporary that closes at the end of the statement, so the bytes are written out
// before a caller sets the modification time. An existing file is replaced.
void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Uses lstat, so for a link this gives the date of the link itself and not of its target.
struct timespec modificationTime(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mtim;
}

// Dates a link itself rather than what it points to. ASSERT leaves only this helper, so the
// calling test goes on after a failure.
void setModificationTime(const fs::path& path, time_t seconds) {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The mask drops the file type bits and keeps the permission bits along with setuid, setgid and
// sticky, so a comparison with 0700 also proves that those three are unset.
mode_t permissions(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A file of `size` bytes that takes no room on disk.
void makeSparseFile(const fs::path& path, off_t size, time_t modified) {
    // Extending an empty file with ftruncate leaves a hole that reads as zeros, so files of many
    // megabytes cost almost nothing. The date is set last, because changing the size updates it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    setModificationTime(path, modified);
}

// ---- Signature, keys and names -------------------------------------------------------------

struct SignatureCase {
    const char* name;
    // May be empty, in which case the sample settings are used unchanged; the test checks for
    // that, since calling an empty std::function throws.
    std::function<void(TranslationSettings&)> change;
    // No override and an override with nothing set are different inputs: the first gives "-" in
    // the signature, the second "-/-".
    std::optional<TranslationOverride> override;
    int64_t generation;
    std::string expected;
};

// Tests are listed by the case name, not by the bytes of the case.
void PrintTo(const SignatureCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsSignatures : public ::testing::TestWithParam<SignatureCase> {};

// The generation is passed in, so these cases do not depend on what the shared defaults hold.
TEST_P(SettingsSignatures, Table) {
    TranslationSettings settings = sampleSettings();
    if (GetParam().change) GetParam().change(settings);
    EXPECT_EQ(
        TranslationCache::settingsSignature(settings, GetParam().override, GetParam().generation),
        GetParam().expected);
}

// The signature of the sample settings with no override at generation 0. In order: version tag, on
// or off, base language, detected, translated and never-translated languages, override,
// generation. The never list is empty here, hence the two bars in a row.
const std::string kExample = "v8|on|en|de,en,fr|fr||-|gen0";

// Settings that decide the translation must change the signature, and the others must not, or
// entries would be lost for nothing. The override contributes its mode and language but not its
// date: never, "fr" and generation 7 give "never/fr|gen7".
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsSignatures,
    ::testing::Values(SignatureCase{"Example", nullptr, std::nullopt, 0, kExample},
                      SignatureCase{"Off", [](auto& s) { s.enabled = false; }, std::nullopt, 0,
                                    "v8|off|en|de,en,fr|fr||-|gen0"},
                      SignatureCase{"ReorderedLists",
                                    [](auto& s) {
                                        // The same languages in another order must give the same
                                        // text, so reordering a list does not throw away cached
                                        // entries.
                                        s.detectLanguages = {"de", "fr", "en"};
                                        s.neverLanguages = std::vector<std::string>{"it", "de"};
                                    },
                                    std::nullopt, 0, "v8|on|en|de,en,fr|fr|de,it|-|gen0"},
                      SignatureCase{"EmptyNeverList",
                                    [](auto& s) { s.neverLanguages = std::vector<std::string>{}; },
                                    std::nullopt, 0, kExample},
                      SignatureCase{"OnRequestBannerVersionIgnored",
                                    [](auto& s) {
                                        // None of these three appears in the signature, so entries
                                        // stored before such a change are still found after it.
                                        s.onRequestLanguages = std::vector<std::string>{"it"};
                                        s.alwaysShowBanner = true;
                                        s.version = 42;
                                    },
                                    std::nullopt, 0, kExample},
                      SignatureCase{"DuplicatesKept",
                                    [](auto& s) {
                                        // Lists are sorted but not made unique, so "fr,fr" and
                                        // "fr" select different entries even though they name the
                                        // same language.
                                        s.translateLanguages = {"fr", "fr"};
                                    },
                                    std::nullopt, 0, "v8|on|en|de,en,fr|fr,fr||-|gen0"},
                      SignatureCase{"EmptyChoice", nullptr, TranslationOverride{}, 0,
                                    "v8|on|en|de,en,fr|fr||-/-|gen0"},
                      SignatureCase{
                          "ChoiceWithModeAndLanguage", nullptr,
                          TranslationOverride{TranslationOverride::Mode::never, "fr", Date()}, 7,
                          "v8|on|en|de,en,fr|fr||never/fr|gen7"},
                      SignatureCase{"BaseAsStored", [](auto& s) { s.baseLanguage = "zh-Hant"; },
                                    std::nullopt, 0, "v8|on|zh-Hant|de,en,fr|fr||-|gen0"}),
    [](const auto& info) { return std::string(info.param.name); });

class TranslationCacheHome : public testing_support::IsolatedHome {};

// The form without a generation argument takes it from the shared defaults at each call, with 0
// when nothing is set. Raising the number therefore makes entries stored under the old signature
// unreachable, without deleting any file.
TEST_F(TranslationCacheHome, SignatureReadsTheGenerationEachTime) {
    EXPECT_EQ(TranslationCache::settingsSignature(sampleSettings(), std::nullopt), kExample);
    TranslationSettings::sharedDefaults()->set(TranslationStorage::cacheGenerationKey, int64_t{3});
    EXPECT_TRUE(
        TranslationCache::settingsSignature(sampleSettings(), std::nullopt).ends_with("|gen3"));
}

// The key joins the message id to the first 32 hex digits of the hash of its bytes, so a changed
// message under the same id misses. The file name hashes key and signature together, so it stays
// at 64 digits plus the extension even for a 5000-character signature, and no character of an id
// reaches the file system.
TEST(TranslationCacheKeys, CacheKeyAndFileNameShapes) {
    const std::string key = TranslationCache::cacheKey("mid-abc", "message bytes");
    EXPECT_EQ(key, "mid-abc#" + Crypto::sha256Hex("message bytes").substr(0, 32));
    EXPECT_TRUE(std::regex_match(key, std::regex("mid-abc#[0-9a-f]{32}")));
    EXPECT_NE(TranslationCache::cacheKey("mid-abc", "message bytes!"), key);
    for (const std::string& signature : {std::string(), kExample, std::string(5000, 'x')}) {
        const std::string name = TranslationCache::fileName(key, signature);
        EXPECT_TRUE(std::regex_match(name, std::regex("[0-9a-f]{64}\\.tvc"))) << name;
        EXPECT_EQ(name, Crypto::sha256Hex(key + "|" + signature) + ".tvc");
    }
}

// ---- The two levels ------------------------------------------------------------------------

class TranslationCacheFiles : public ::testing::Test {
  protected:
    // The cache folder is named but not created, since most tests leave that to the cache. The
    // clock stands at 1,900,000,000 seconds, a value that a test can tell apart from the real time
    // on a touched file.
    void SetUp() override {
        char pattern[] = "/tmp/tolvane-cache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_ = root_ / "tolvane" / "Translations";
        clock_ = std::make_shared<FakeClock>(Date::fromTimeIntervalSince1970(1'900'000'000.0));
    }
    void TearDown() override { fs::remove_all(root_); }

    // Each call gives an empty memory level over the same folder, which stands for a restarted
    // process. The constructor also prunes, so some tests call this and drop the result.
    std::unique_ptr<TranslationCache> makeCache() {
        return std::make_unique<TranslationCache>(folder_, clock_);
    }
    fs::path entryPath(const std::string& key, const std::string& signature) const {
        return folder_ / TranslationCache::fileName(key, signature);
    }
    // Counts files, links and folders directly inside, without descending, so a subfolder counts
    // as one whatever it holds.
    std::size_t fileCount(const fs::path& folder) const {
        std::size_t count = 0;
        for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it)
            ++count;
        return count;
    }

    // The cache folder lies two levels below the temporary root. That leaves room for neighbours
    // such as link targets, and lets a test delete or replace the parent level as well.
    fs::path root_;
    fs::path folder_;
    std::shared_ptr<FakeClock> clock_;
};

TEST_F(TranslationCacheFiles, MemoryThenDiskWithTheDateTouched) {
    const Entry entry = translatedEntry();
    // This cache is destroyed at the end of the statement, so its memory level is gone and only
    // the file remains.
    makeCache()->store(entry, "k#1", kExample);
    const fs::path path = entryPath("k#1", kExample);
    ASSERT_TRUE(fs::exists(path));
    // An old date makes the touch by a disk hit visible: it must move from 1,000,000,000 to the
    // fake clock's time.
    setModificationTime(path, 1'000'000'000);

    std::unique_ptr<TranslationCache> cache = makeCache();  // a new process's memory level
    EXPECT_EQ(cache->lookup("k#1", kExample), entry);
    EXPECT_EQ(modificationTime(path).tv_sec, 1'900'000'000) << "a disk hit dates the file now";

    // Dated back again so that a second touch would show. The date staying old is the evidence
    // that this look-up was answered from memory.
    setModificationTime(path, 1'000'000'000);
    EXPECT_EQ(cache->lookup("k#1", kExample), entry);
    EXPECT_EQ(modificationTime(path).tv_sec, 1'000'000'000) << "a memory hit opens no file";

    // The memory level answers even when the file is gone.
    fs::remove(path);
    EXPECT_EQ(cache->lookup("k#1", kExample), entry);
    cache->clearMemory();
    EXPECT_FALSE(cache->lookup("k#1", kExample));
}

// The last look-up goes through a new cache, so the wrong signature is shown to miss on disk as
// well as in memory.
TEST_F(TranslationCacheFiles, SignatureAndKeySelectTheEntry) {
    std::unique_ptr<TranslationCache> cache = makeCache();
    cache->store(translatedEntry(), "k#1", kExample);
    EXPECT_FALSE(cache->lookup("k#1", "v8|on|en|de,en,fr|fr||-|gen1"));
    EXPECT_FALSE(cache->lookup("k#2", kExample));
    EXPECT_FALSE(makeCache()->lookup("k#1", "v8|on|en|de,en,fr|fr||-|gen1"));
}

// An entry stored with persist off leaves no file, and it does not move the counter that triggers
// pruning.
TEST_F(TranslationCacheFiles, StoreWithoutPersistStaysInThisProcess) {
    std::unique_ptr<TranslationCache> cache = makeCache();
    cache->store(translatedEntry(), "k#1", kExample, false);
    EXPECT_TRUE(cache->lookup("k#1", kExample));
    EXPECT_FALSE(fs::exists(entryPath("k#1", kExample)));
    EXPECT_FALSE(makeCache()->lookup("k#1", kExample));
    EXPECT_EQ(cache->writesSincePrune(), 0);
}

// An infinite score cannot be encoded, so no write is attempted and the counter stays at 0. A
// write that is attempted and fails does count, as a later test shows.
TEST_F(TranslationCacheFiles, UnencodableEntryStaysInMemoryUncounted) {
    std::unique_ptr<TranslationCache> cache = makeCache();
    Entry entry = translatedEntry();
    entry.score = std::numeric_limits<double>::infinity();
    cache->store(entry, "k#1", kExample);
    EXPECT_TRUE(cache->lookup("k#1", kExample));
    EXPECT_FALSE(fs::exists(entryPath("k#1", kExample)));
    EXPECT_EQ(cache->writesSincePrune(), 0);
}

// Removal has to reach the file too, or the next look-up would bring the entry back from disk.
// Removing something that was not stored does nothing.
TEST_F(TranslationCacheFiles, RemoveDropsBothLevelsAndToleratesNothing) {
    std::unique_ptr<TranslationCache> cache = makeCache();
    cache->store(translatedEntry(), "k#1", kExample);
    cache->remove("k#1", kExample);
    EXPECT_FALSE(cache->lookup("k#1", kExample));
    EXPECT_FALSE(fs::exists(entryPath("k#1", kExample)));
    cache->remove("never#stored", kExample);
}

// With no folder, store, remove and prune still have to work, and nothing is counted as a write.
TEST_F(TranslationCacheFiles, WithoutAFolderOnlyMemory) {
    TranslationCache cache(std::nullopt, clock_);
    cache.store(translatedEntry(), "k#1", kExample);
    EXPECT_TRUE(cache.lookup("k#1", kExample));
    cache.remove("k#1", kExample);
    EXPECT_FALSE(cache.lookup("k#1", kExample));
    cache.prune();
    EXPECT_EQ(cache.writesSincePrune(), 0);
}

// There is no folder here, so a hit can only come from memory. Of 250 entries exactly 200 remain,
// the latest among them; which older ones stay is left open.
TEST_F(TranslationCacheFiles, MemoryLevelHoldsAtMostTwoHundred) {
    TranslationCache cache(std::nullopt, clock_);
    for (int i = 0; i < 250; ++i)
        cache.store(translatedEntry(), "k#" + std::to_string(i), kExample);
    int found = 0;
    for (int i = 0; i < 250; ++i) found += cache.lookup("k#" + std::to_string(i), kExample) ? 1 : 0;
    EXPECT_EQ(found, 200);
    EXPECT_TRUE(cache.lookup("k#249", kExample));
}

// The folder is the user's alone, also when it existed with wider rights, and so is each file.
TEST_F(TranslationCacheFiles, FolderAndFilesAreTheUsersAlone) {
    fs::create_directories(folder_);
    // Set explicitly because the mode given by create_directories depends on the umask. The
    // constructor must then tighten an existing folder to 0700, not just create new ones that way.
    chmod(folder_.c_str(), 0755);
    std::unique_ptr<TranslationCache> cache = makeCache();
    EXPECT_EQ(permissions(folder_), 0700u);
    EXPECT_EQ(permissions(*cache->stagingDirectory()), 0700u);
    cache->store(translatedEntry(), "k#1", kExample);
    EXPECT_EQ(permissions(entryPath("k#1", kExample)), 0600u);
}

// Writes are prepared beside the folder, on the same file system, so a prune (which counts and
// may delete every item inside) never meets a half-written file; nothing is left behind.
// An entry file as the cache writes it, for key `key`, `size` bytes long (the rest sparse), dated
// `modified`.
fs::path makeEntryFile(const fs::path& folder, const std::string& key, off_t size,
                       time_t modified) {
    // The header stays intact and any growth is zeros after it, so pruning still takes the file
    // for the cache's own. A size below the natural length, such as 0, leaves the complete entry
    // as it is. The date comes last, since writing and truncating both change it.
    const fs::path path = folder / TranslationCache::fileName(key, kExample);
    const std::string bytes = *TranslationCache::encodeEntry(translatedEntry("x"));
    writeAll(path, bytes);
    if (size > off_t(bytes.size())) {
        EXPECT_EQ(truncate(path.c_str(), size), 0);
    }
    setModificationTime(path, modified);
    return path;
}

TEST_F(TranslationCacheFiles, WritesAreStagedOutsideThePrunedFolder) {
    std::unique_ptr<TranslationCache> cache = makeCache();
    const fs::path staging = *cache->stagingDirectory();
    EXPECT_NE(staging.parent_path(), folder_);
    // The slash is part of the prefix so that a sibling whose name merely begins with the folder's
    // name does not count as inside it.
    EXPECT_FALSE(staging.string().starts_with(folder_.string() + "/"));
    struct stat a {
    }, b{};
    ASSERT_EQ(stat(staging.c_str(), &a), 0);
    ASSERT_EQ(stat(folder_.c_str(), &b), 0);
    // Equal device numbers matter because a rename works only within one file system; across two,
    // a finished file would have to be copied into place and could be seen half written.
    EXPECT_EQ(a.st_dev, b.st_dev);

    for (int i = 0; i < 10; ++i)
        cache->store(translatedEntry(), "k#" + std::to_string(i), kExample);
    EXPECT_EQ(fileCount(folder_), 10u);
    EXPECT_EQ(fileCount(staging), 0u);

    // A write in progress (here: one a crash left) is not an item of the folder.
    writeAll(staging / "in-progress.tmp", "half");
    // The oldest possible candidate: if pruning looked at the staging folder, this file would be
    // among the first to go. The folder itself holds 3010 entries by then and must shrink to 2000.
    setModificationTime(staging / "in-progress.tmp", 1);
    for (int i = 0; i < 3000; ++i) makeEntryFile(folder_, "f#" + std::to_string(i), 0, 1000 + i);
    cache->prune();
    EXPECT_TRUE(fs::exists(staging / "in-progress.tmp"));
    EXPECT_EQ(fileCount(folder_), 2000u);
}

// A file at an entry's name that is not a complete entry file is a miss, never a hang, a crash
// or a shortened message; it is deleted, so later look-ups do not pay for it again. What the
// name reaches through a link, and a folder at the name, stay.
TEST_F(TranslationCacheFiles, PlantedOrTruncatedFilesAreMissesAndGo) {
    std::unique_ptr<TranslationCache> cache = makeCache();
    const std::string full =
        *TranslationCache::encodeEntry(translatedEntry(std::string(5000, 'm')));

    // The header still announces 5000 message bytes while 4900 follow, so the entry is refused
    // instead of returned short.
    const fs::path truncated = entryPath("cut#1", kExample);
    writeAll(truncated, full.substr(0, full.size() - 100));
    EXPECT_FALSE(cache->lookup("cut#1", kExample));
    EXPECT_FALSE(fs::exists(truncated));

    // Opening a FIFO for reading normally blocks until a writer appears, so a look-up that opened
    // it like a plain file would hang the test here.
    const fs::path fifo = entryPath("fifo#1", kExample);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(cache->lookup("fifo#1", kExample));

    // The target is a complete, valid entry, so the miss can only be due to the link. Deleting
    // must take the link and leave the target.
    const fs::path elsewhere = root_ / "elsewhere.tvc";
    writeAll(elsewhere, full);
    fs::create_symlink(elsewhere, entryPath("link#1", kExample));
    EXPECT_FALSE(cache->lookup("link#1", kExample));
    EXPECT_FALSE(fs::is_symlink(entryPath("link#1", kExample)));
    EXPECT_TRUE(fs::exists(elsewhere));

    fs::create_directory(entryPath("dir#1", kExample));
    EXPECT_FALSE(cache->lookup("dir#1", kExample));
    EXPECT_TRUE(fs::is_directory(entryPath("dir#1", kExample)));

    // One byte over the limit that applies to the whole folder, so no entry of this size could be
    // kept anyway.
    makeSparseFile(entryPath("huge#1", kExample), off_t(TranslationCache::sizeLimit) + 1, 1);
    EXPECT_FALSE(cache->lookup("huge#1", kExample));
    EXPECT_FALSE(fs::exists(entryPath("huge#1", kExample)));

    // The prefix says 5, which cuts the header to "{}{}{". That is not one JSON value, although
    // the length itself fits the file.
    writeAll(entryPath("garbage#1", kExample), std::string("\0\0\0\x05", 4) + "{}{}{}garbage");
    EXPECT_FALSE(cache->lookup("garbage#1", kExample));
    EXPECT_FALSE(fs::exists(entryPath("garbage#1", kExample)));
}

// Planted entries that decode but must not be believed: nested deeper than stored JSON may be,
// far larger than any answer to the message, or translated without an output message.
TEST_F(TranslationCacheFiles, EntriesThatCannotBeTheCachesAreMissesAndGo) {
    std::unique_ptr<TranslationCache> cache = makeCache();
    // Builds the entry layout by hand, since encodeEntry would not produce headers like these.
    const auto withHeader = [](const std::string& header, const std::string& rest = {}) {
        std::string file;
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(char((header.size() >> shift) & 0xFF));
        return file + header + rest;
    };
    const std::string message(2000, 'm');
    struct Case {
        const char* name;
        std::string file;
    };
    // The 200,000 brackets could exhaust the stack of a parser that recurses per level, and 70
    // levels inside a field test the same rule at a modest depth. The oversized case has a message
    // exactly as long as the whole entry may be for 2000 bytes, so its prefix and header push it
    // over the limit.
    const Case cases[] = {
        {"nested", withHeader(std::string(200'000, '[') + std::string(200'000, ']'))},
        {"nested-in-header",
         withHeader("{\"plan\":\"x\",\"lowConfidence\":false,\"translated\":false,\"hasBytes\":"
                    "false,\"language\":" +
                    std::string(70, '[') + std::string(70, ']') + "}")},
        {"too-large-for-the-message", *TranslationCache::encodeEntry(translatedEntry(std::string(
                                          TranslationCache::entrySizeLimit(message.size()), 'x')))},
        {"translated-without-bytes",
         withHeader("{\"plan\":\"translate:es\",\"lowConfidence\":false,\"translated\":true,"
                    "\"hasBytes\":false}")},
        {"translated-with-no-bytes",
         withHeader("{\"plan\":\"translate:es\",\"lowConfidence\":false,\"translated\":true,"
                    "\"hasBytes\":true,\"byteCount\":0}")},
        {"translated-with-no-bytes-uncounted",
         withHeader("{\"plan\":\"translate:es\",\"lowConfidence\":false,\"translated\":true,"
                    "\"hasBytes\":true}")},
    };
    for (const auto& c : cases) {
        const std::string key = std::string(c.name) + "#1";
        writeAll(entryPath(key, kExample), c.file);
        // The size of the original message is passed in because the entry limit is derived from
        // it.
        EXPECT_FALSE(cache->lookup(key, kExample, message.size())) << c.name;
        EXPECT_FALSE(fs::exists(entryPath(key, kExample))) << c.name;
    }
    // The same large entry answers a message it is in proportion to.
    const Entry large = translatedEntry(std::string(TranslationCache::entrySizeLimit(2000), 'x'));
    cache->store(large, "large#1", kExample);
    // A new cache is used so that the entry is read from disk, where the limit applies. With a
    // 20,000-byte message the allowance is larger, and the same entry is accepted.
    EXPECT_EQ(makeCache()->lookup("large#1", kExample, 20'000), large);
}

// A cache folder that is a link (or another user's) is not used: nothing where it points is
// pruned or has its rights changed, and the cache works from memory.
TEST_F(TranslationCacheFiles, AFolderThatIsALinkIsNotUsed) {
    const fs::path elsewhere = root_ / "V";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms(0755));
    // Together with the entry file below, this makes 2011 old items behind the link, more than the
    // 2000 a folder may keep, so the count at the end would reveal a prune that ignored the rules.
    for (int i = 0; i < 2010; ++i) {
        writeAll(elsewhere / ("f" + std::to_string(i)), "x");
        setModificationTime(elsewhere / ("f" + std::to_string(i)), 1'600'000'000 + i);
    }
    makeEntryFile(elsewhere, "old#1", 10, 1'000);
    fs::create_directories(folder_.parent_path());
    fs::create_symlink(elsewhere, folder_);

    std::unique_ptr<TranslationCache> cache = makeCache();
    // The cache reports no directory at all, which puts it in the same memory-only state as one
    // built without a folder.
    EXPECT_EQ(cache->directory(), std::nullopt);
    cache->store(translatedEntry(), "k#1", kExample);
    EXPECT_EQ(cache->lookup("k#1", kExample), translatedEntry());
    cache->prune();
    EXPECT_EQ(fileCount(elsewhere), 2011u);
    EXPECT_EQ(permissions(elsewhere), 0755u);
}

// The folder deleted while the process runs (the user clears ~/.cache): the next store makes it
// again, every level of ours private, and entries are saved once more; a link put in a deleted
// folder's place is still not followed.
TEST_F(TranslationCacheFiles, AFolderDeletedWhileTheCacheRunsIsMadeAgainAtTheNextStore) {
    std::unique_ptr<TranslationCache> cache = makeCache();
    cache->store(translatedEntry(), "k#1", kExample);
    ASSERT_TRUE(fs::exists(entryPath("k#1", kExample)));
    fs::remove_all(root_ / "tolvane");

    // The same cache object has to notice that its folder is gone and restore it before writing;
    // the first look-up afterwards uses a new cache to prove that the file is really on disk.
    cache->store(translatedEntry("again"), "k#2", kExample);
    EXPECT_TRUE(fs::exists(entryPath("k#2", kExample)));
    EXPECT_EQ(makeCache()->lookup("k#2", kExample), translatedEntry("again"));
    EXPECT_EQ(permissions(root_ / "tolvane"), 0700u);
    EXPECT_EQ(permissions(folder_), 0700u);
    EXPECT_EQ(permissions(*cache->stagingDirectory()), 0700u);
    EXPECT_EQ(fileCount(*cache->stagingDirectory()), 0u);

    fs::remove_all(root_ / "tolvane");
    const fs::path elsewhere = root_ / "V";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms(0755));
    // The link now stands at the parent level, not at the cache folder itself. Checking just the
    // last part of the path would miss it and create folders inside the target.
    fs::create_symlink(elsewhere, root_ / "tolvane");
    cache->store(translatedEntry("kept in memory"), "k#3", kExample);
    EXPECT_EQ(fileCount(elsewhere), 0u);
    EXPECT_EQ(permissions(elsewhere), 0755u);
    EXPECT_EQ(cache->lookup("k#3", kExample), translatedEntry("kept in memory"));
}

// ---- Pruning -------------------------------------------------------------------------------

TEST_F(TranslationCacheFiles, TwoThousandAndOneFilesLoseTheOldest) {
    fs::create_directories(folder_);
    // Dates rise with the index, so e#0 is the oldest. With 2001 files against a limit of 2000,
    // exactly that one must go.
    for (int i = 0; i < 2001; ++i)
        makeEntryFile(folder_, "e#" + std::to_string(i), 0, 1'000'000 + i);
    makeCache();  // prunes when made
    EXPECT_EQ(fileCount(folder_), 2000u);
    EXPECT_FALSE(fs::exists(entryPath("e#0", kExample)));
    EXPECT_TRUE(fs::exists(entryPath("e#1", kExample)));
}

TEST_F(TranslationCacheFiles, SizeLimitKeepsOnlyWhatFits) {
    fs::create_directories(folder_);
    // One file of 200 MiB fits under the limit and two do not. Counting from the newest, the total
    // passes the limit at the middle file, and everything from there on is deleted, even the tiny
    // one that would still have fitted beside the newest.
    const off_t mib200 = 200 * 1'048'576;
    const fs::path newest = makeEntryFile(folder_, "newest#1", mib200, 3000);
    const fs::path middle = makeEntryFile(folder_, "middle#1", mib200, 2000);
    const fs::path oldest = makeEntryFile(folder_, "oldest#1", mib200, 1000);
    // Once past the limit, every older entry goes.
    const fs::path tinyOlder = makeEntryFile(folder_, "tiny#1", 0, 500);
    makeCache();
    EXPECT_TRUE(fs::exists(newest));
    EXPECT_FALSE(fs::exists(middle));
    EXPECT_FALSE(fs::exists(oldest));
    EXPECT_FALSE(fs::exists(tinyOlder));
}

TEST_F(TranslationCacheFiles, ExactlyTheSizeLimitStays) {
    fs::create_directories(folder_);
    // The sizes add up to exactly sizeLimit, and both files stay, so the limit is inclusive. The
    // 300 bytes are more than the entry needs, so the file really has that length.
    const fs::path a = makeEntryFile(folder_, "a#1", TranslationCache::sizeLimit - 300, 2000);
    const fs::path b = makeEntryFile(folder_, "b#1", 300, 1000);
    makeCache();
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    // Size 0 keeps the entry's natural length, a small number of bytes above zero. That is enough
    // to exceed the full folder, and as the oldest file it is the one to go.
    const fs::path c = makeEntryFile(folder_, "c#1", 0, 500);
    makeCache();
    EXPECT_FALSE(fs::exists(c));
}

// A prune deletes only what the cache wrote: files with its names and a header it reads. Other
// files, folders and links are neither deleted nor counted, however old; so is a file at an
// entry's name whose header is not the cache's.
TEST_F(TranslationCacheFiles, PruningDeletesOnlyTheCachesOwnEntries) {
    fs::create_directories(folder_);
    // One entry too many, so the prune has something to delete and must choose e#0 over the much
    // older foreign items.
    for (int i = 0; i < 2001; ++i)
        makeEntryFile(folder_, "e#" + std::to_string(i), 0, 1'000'000 + i);
    const fs::path outside = root_ / "outside";
    writeAll(outside, "the user's");
    // Three ways of not being the cache's own: another name, a name of the right length but in
    // capitals where the cache writes lower-case hex, and a correct name over content without a
    // readable header.
    const std::vector<fs::path> foreign = {folder_ / "notes.txt",
                                           folder_ / (std::string(64, 'A') + ".tvc"),
                                           entryPath("planted#1", kExample)};
    for (const auto& path : foreign) {
        writeAll(path, "not an entry");
        setModificationTime(path, 1);
    }
    fs::create_directories(folder_ / "sub");
    writeAll(folder_ / "sub" / "kept", "x");
    // Dated after the file inside was written, because creating an item in a folder updates the
    // folder's own date.
    setModificationTime(folder_ / "sub", 1);
    fs::create_symlink(outside, entryPath("link#1", kExample));
    setModificationTime(entryPath("link#1", kExample), 1);

    makeCache();
    EXPECT_FALSE(fs::exists(entryPath("e#0", kExample)));
    EXPECT_TRUE(fs::exists(entryPath("e#1", kExample)));
    for (const auto& path : foreign) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(folder_ / "sub" / "kept"));
    EXPECT_TRUE(fs::is_symlink(entryPath("link#1", kExample)));
    // 2000 entries, the 3 foreign files, the subfolder and the link make 2005. Had the foreign
    // items counted toward the limit, fewer entries would be left.
    EXPECT_EQ(fileCount(folder_), 2000u + foreign.size() + 2);
}

TEST(CacheFolder, UnreadableDatesSortOldestAndUnreadableSizesCountZero) {
    using CacheFolder::Item;
    // Newest first, the order of the indices is 1, 2, 3, 0. With a count limit of 3, items 1, 2
    // and 3 stay and index 0 goes; the result lists indices into this vector, in deletion order.
    std::vector<Item> items = {
        {"no-date", std::nullopt, 0},
        {"new", CacheFolder::ModificationTime{200, 0}, 10},
        {"old", CacheFolder::ModificationTime{100, 0}, 10},
        {"same-as-old", CacheFolder::ModificationTime{100, 0}, 10},
    };
    // Two files fit: the dateless one is last in the order and goes first.
    EXPECT_EQ(CacheFolder::itemsToDelete(items, 3, 1000), (std::vector<std::size_t>{0}));
    // Equal dates keep the listing's order: "same-as-old" comes after "old".
    EXPECT_EQ(CacheFolder::itemsToDelete(items, 2, 1000), (std::vector<std::size_t>{3, 0}));
    // Here the size limit decides: 10 + 10 reaches 20 and still fits, the third item would make
    // 30. Index 0 goes as well although its size is 0, since nothing after the cut is kept.
    EXPECT_EQ(CacheFolder::itemsToDelete(items, 10, 20), (std::vector<std::size_t>{3, 0}));
    // A total that would overflow is held at the top, so everything after it goes.
    items[1].size = std::numeric_limits<int64_t>::max();
    // The newest item alone is one above the limit, so all four go. Adding the next size of 10 to
    // the maximum would overflow a signed 64-bit total, and a wrapped negative sum would wrongly
    // appear to fit.
    EXPECT_EQ(CacheFolder::itemsToDelete(items, 10, std::numeric_limits<int64_t>::max() - 1).size(),
              4u);
}

TEST_F(TranslationCacheFiles, EveryFiftiethPersistedWritePrunes) {
    std::unique_ptr<TranslationCache> cache = makeCache();
    fs::create_directories(folder_);
    // Added after the cache was made, so its initial prune has not seen them and the folder can
    // stay over the limit until the counter triggers the next one.
    for (int i = 0; i < 2100; ++i) makeEntryFile(folder_, "old#" + std::to_string(i), 0, 1000 + i);
    for (int i = 0; i < 10; ++i)
        cache->store(translatedEntry(), "m#" + std::to_string(i), kExample, false);
    // The 10 memory-only stores before this do not count. After 49 persisted ones the folder holds
    // 2100 + 49 = 2149 files, untouched; the fiftieth makes 2150, prunes to 2000 and sets the
    // counter back to 0.
    for (int i = 0; i < 49; ++i)
        cache->store(translatedEntry(), "p#" + std::to_string(i), kExample);
    EXPECT_EQ(cache->writesSincePrune(), 49);
    EXPECT_EQ(fileCount(folder_), 2149u);
    cache->store(translatedEntry(), "p#49", kExample);
    EXPECT_EQ(cache->writesSincePrune(), 0);
    EXPECT_EQ(fileCount(folder_), 2000u);
}

TEST_F(TranslationCacheFiles, FailedWriteStillCounts) {
    std::unique_ptr<TranslationCache> cache = makeCache();
    // The staging folder replaced by a file: nothing can be prepared there.
    fs::remove_all(*cache->stagingDirectory());
    // A plain file in place of the staging folder blocks the write while the cache folder itself
    // stays usable. The entry is still answered from memory, and the attempt counts as one write.
    writeAll(*cache->stagingDirectory(), "in the way");
    cache->store(translatedEntry(), "k#1", kExample);
    EXPECT_FALSE(fs::exists(entryPath("k#1", kExample)));
    EXPECT_TRUE(cache->lookup("k#1", kExample));
    EXPECT_EQ(cache->writesSincePrune(), 1);
}

// ---- Two processes ---------------------------------------------------------------------------

class TranslationCacheProcesses : public testing_support::IsolatedHome {};

// The two stores differ only in whether they persist, so the child's results show that the files,
// not the memory, are what processes share. The 100,000-byte message checks that a larger entry
// arrives whole.
TEST_F(TranslationCacheProcesses, ASecondProcessReadsWhatTheFirstStored) {
    TranslationCache cache(TranslationStorage::cacheDirectory(), Clock::shared());
    cache.store(translatedEntry(std::string(100'000, 'z')), "shared#1", kExample);
    cache.store(translatedEntry(), "memory-only#1", kExample, false);
    EXPECT_TRUE(testing_support::runChildProcessesTogether("ReadsTheStoredEntry", 1));
}

// Holds the second process's half of the test above, which starts it by name; renaming one without
// the other breaks the pair. It builds its own cache on the same directory, so its memory level
// starts empty.
TEST(ChildProcess, ReadsTheStoredEntry) {
    CHILD_PROCESS_ONLY();
    TranslationCache cache(TranslationStorage::cacheDirectory(), Clock::shared());
    EXPECT_EQ(cache.lookup("shared#1", kExample), translatedEntry(std::string(100'000, 'z')));
    EXPECT_FALSE(cache.lookup("memory-only#1", kExample));
}

// The optional is asserted before it is dereferenced, because a cache that cannot use its folder
// reports none.
TEST_F(TranslationCacheProcesses, SharedCacheLivesInTheGroupsCacheFolder) {
    const std::optional<fs::path> folder = TranslationCache::shared().directory();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, *TranslationStorage::cacheDirectory());
}

}  // namespace
}  // namespace tolvane
