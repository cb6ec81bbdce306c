/*
 * Stores translation results in memory and, when there is a directory, in files, both under one
 * name hashed from the key and the settings signature. A lookup tries memory, then the file, and
 * copies what it decodes back into memory; a store fills memory first, then writes the file and
 * counts towards the next prune. Because the signature is part of the name, a changed setting
 * makes older entries unreachable rather than deleting them. lock_ guards the write counter, not
 * the file work.
 */
#include "extension/language/results/translation_cache.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "extension/language/results/cache_folder.h"
#include "platform/foundation/crypto.h"
#include "platform/foundation/file_store.h"
#include "shared/translation_storage.h"

namespace tolvane {

namespace {

// Sorting makes the signature independent of list order: fr, de and de, fr both give "de,fr".
// Duplicates are kept. The vector is taken by value, so the caller's list is not reordered.
std::string sortedJoined(std::vector<std::string> codes) {
    std::sort(codes.begin(), codes.end());  // byte order of UTF-8 is code-point order
    std::string joined;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) joined += ',';
        joined += codes[i];
    }
    return joined;
}

// Names a hidden sibling of the cache folder: /a/results gives /a/.results.staging. A sibling is
// normally on the same file system, which a one-step move needs, and its files stay out of the
// listing that prune works from.
std::optional<std::filesystem::path> stagingFor(
    const std::optional<std::filesystem::path>& folder) {
    if (!folder) return std::nullopt;
    return folder->parent_path() / ("." + folder->filename().string() + ".staging");
}

}  // namespace

TranslationCache& TranslationCache::shared() {
    static TranslationCache instance(TranslationStorage::cacheDirectory());
    return instance;
}

// staging_ is built from directory_, the parameter having been moved from, so directory_ must be
// declared before it. Without a directory the cache works in memory alone.
TranslationCache::TranslationCache(std::optional<std::filesystem::path> directory,
                                   std::shared_ptr<Clock> clock)
    : directory_(std::move(directory)),
      staging_(stagingFor(directory_)),
      clock_(clock ? std::move(clock) : Clock::shared()) {
    if (directory_) {
        CacheFolder::makePrivateFolder(*directory_);
        CacheFolder::makePrivateFolder(*staging_);
    }
    prune();
}

std::string TranslationCache::settingsSignature(
    const TranslationSettings& settings, const std::optional<TranslationOverride>& override) {
    return settingsSignature(settings, override, TranslationStorage::cacheGeneration());
}

// With base en, detection of de and fr, empty translate and never lists, no override and
// generation 3, the text after versionTag is "|on|en|de,fr|||-|gen3". An unset never list signs
// the same as an empty one. Changing versionTag or the generation makes all earlier entries miss.
std::string TranslationCache::settingsSignature(const TranslationSettings& settings,
                                                const std::optional<TranslationOverride>& override,
                                                int64_t generation) {
    std::string signature = versionTag;
    signature += '|';
    signature += settings.enabled ? "on" : "off";
    signature += '|' + settings.baseLanguage;
    signature += '|' + sortedJoined(settings.detectLanguages);
    signature += '|' + sortedJoined(settings.translateLanguages);
    signature += '|' + sortedJoined(settings.neverLanguages.value_or(std::vector<std::string>{}));
    signature += '|' + (override ? override->signature() : std::string("-"));
    signature += "|gen" + std::to_string(generation);
    return signature;
}

// Ties the key to the content: the same messageKey with different data gets another entry. The 32
// hex digits kept are 128 bits of the hash.
std::string TranslationCache::cacheKey(std::string_view messageKey, std::string_view data) {
    return std::string(messageKey) + "#" + Crypto::sha256Hex(data).substr(0, 32);
}

// Hashing gives a name of fixed length without path separators, whatever the key and signature
// contain.
std::string TranslationCache::fileName(std::string_view key, std::string_view signature) {
    std::string text;
    text.reserve(key.size() + 1 + signature.size());
    text.append(key).append("|").append(signature);
    return Crypto::sha256Hex(text) + ".tvc";
}

std::optional<std::string> TranslationCache::encodeEntry(const Entry& entry) {
    return TranslationCacheEntryFile::encode(entry);
}

std::optional<TranslationCache::Entry> TranslationCache::decodeEntry(std::string_view data) {
    return TranslationCacheEntryFile::decode(data);
}

std::optional<TranslationCache::Entry> TranslationCache::lookup(const std::string& key,
                                                                const std::string& signature) {
    const std::string name = fileName(key, signature);
    // A memory hit leaves the file alone, so its modification date does not show this use.
    if (std::shared_ptr<EntryBox> box = memory_.object(name)) return box->entry;
    if (!directory_) return std::nullopt;
    // No file larger than the whole cache may be can be one of its entries.
    std::optional<CacheFolder::EntryFile> file =
        CacheFolder::EntryFile::read(*directory_ / name, uint64_t(sizeLimit));
    if (!file) return std::nullopt;
    std::optional<Entry> entry = decodeEntry(file->bytes());
    if (!entry) return std::nullopt;  // the file stays until a prune
    memory_.setObject(std::make_shared<EntryBox>(EntryBox{*entry}), name);
    // Only a file that decoded gets the new date; an unreadable one keeps its old date.
    file->setModificationDate(clock_->now());
    return entry;
}

void TranslationCache::store(const Entry& entry, const std::string& key,
                             const std::string& signature, bool persist) {
    const std::string name = fileName(key, signature);
    // Memory comes first, so an entry that cannot be encoded or written can still be found while
    // memory holds it.
    memory_.setObject(std::make_shared<EntryBox>(EntryBox{entry}), name);
    if (!persist || !directory_) return;
    const std::optional<std::string> bytes = encodeEntry(entry);
    if (!bytes) return;
    writeEntryFile(name, *bytes);  // a failed write still counts
    bool pruneNow = false;
    {
        // The count is raised and reset under one lock, so a single thread takes on each due
        // prune. The prune itself runs after the lock is released, so its file work does not hold
        // up other stores.
        std::lock_guard guard(lock_);
        if (++writesSincePrune_ >= writesPerPrune) {
            writesSincePrune_ = 0;
            pruneNow = true;
        }
    }
    if (pruneNow) prune();
}

// Both copies must go: with the file left behind, the next lookup would bring the entry back into
// memory.
void TranslationCache::remove(const std::string& key, const std::string& signature) {
    const std::string name = fileName(key, signature);
    memory_.removeObject(name);
    if (directory_) unlink((*directory_ / name).c_str());
}

// The files stay, so later lookups can fill memory again from disk.
void TranslationCache::clearMemory() {
    memory_.removeAllObjects();
}

void TranslationCache::prune() {
    if (!directory_) return;
    std::optional<std::vector<CacheFolder::Item>> items = CacheFolder::list(*directory_);
    if (!items) return;
    // The indexes refer to positions in items, so the list must not change during the loop.
    for (std::size_t index : CacheFolder::itemsToDelete(*items, fileLimit, sizeLimit))
        CacheFolder::removeItem((*items)[index].path);
}

int64_t TranslationCache::writesSincePrune() const {
    std::lock_guard guard(lock_);
    return writesSincePrune_;
}

// Needs a directory, since both optional paths are dereferenced unchecked; staging_ is set
// whenever directory_ is.
bool TranslationCache::writeEntryFile(const std::string& name, const std::string& bytes) const {
    // Prepared in the staging folder and moved over the entry in one step.
    FileStore::Options options;
    options.sizeLimit = std::size_t(sizeLimit);
    options.stagingFolder = *staging_;
    // An entry needs atomicity, not durability: a file a crash cut short reads as a miss.
    options.durable = false;
    return FileStore(*directory_ / name, options).replace(bytes).has_value();
}

}  // namespace tolvane
