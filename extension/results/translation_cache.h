#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "extension/results/memory_cache.h"
#include "extension/results/translation_cache_entry.h"
#include "platform/foundation/clock.h"
#include "shared/translation_override.h"
#include "shared/translation_settings.h"

namespace tolvane {

// The outcome of decoding a message, kept so that a message shown again is answered without
// parsing, detecting or translating it a second time: in memory in each process (200 entries),
// and as one file per entry in the shared cache folder (pruned to 2,000 files and 300 MiB). An
// entry is found by its cache key (the message and its exact bytes) and a settings signature
// (everything that changes the outcome, and the cache generation), so changed settings or a
// cleared cache make old entries unreachable without touching them. No operation reports an
// error: a failed look-up is a miss, a failed write still takes effect in memory.
class TranslationCache {
  public:
    using Entry = TranslationCacheEntry;
    using Meta = TranslationCacheMeta;
    struct EntryBox {
        Entry entry;
    };

    static constexpr std::size_t memoryCountLimit = 200;
    static constexpr std::size_t fileLimit = 2000;
    static constexpr int64_t sizeLimit = 314'572'800;  // 300 MiB
    static constexpr int64_t writesPerPrune = 50;
    static constexpr const char* versionTag = "v8";

    // An entry answers a message of `messageSize` bytes: its output and context record grow with
    // the message, so a file much larger than that is not one the cache wrote for it.
    static constexpr uint64_t entrySizeAllowance = 1 << 20;
    static constexpr uint64_t entrySizePerMessageByte = 8;
    static uint64_t entrySizeLimit(std::optional<uint64_t> messageSize);

    // The process's cache over the shared container's cache folder; made on first use and never
    // destroyed, since background translations may still store into it while the process exits.
    static TranslationCache& shared();

    // No folder: memory only. Makes the folder the user's alone and prunes it once; a folder
    // that cannot be made so (a link, another user's) is not used, and the cache is memory only.
    // A folder deleted later is made again, by the same rules, by the next store.
    // `clock` dates the files that a disk hit reads.
    explicit TranslationCache(std::optional<std::filesystem::path> directory,
                              std::shared_ptr<Clock> clock);
    virtual ~TranslationCache() = default;
    TranslationCache(const TranslationCache&) = delete;
    TranslationCache& operator=(const TranslationCache&) = delete;

    // "v8|on|<base>|<detect>|<translate>|<never>|<choice>|gen<generation>"; the generation is
    // read from the shared suite on every call.
    static std::string settingsSignature(const TranslationSettings& settings,
                                         const std::optional<TranslationOverride>& override);
    static std::string settingsSignature(const TranslationSettings& settings,
                                         const std::optional<TranslationOverride>& override,
                                         int64_t generation);
    // The message key, "#", and 32 hexadecimal digits of the SHA-256 of the message bytes.
    static std::string cacheKey(std::string_view messageKey, std::string_view data);
    // 64 hexadecimal digits of SHA-256 over key, "|" and signature, then ".tvc".
    static std::string fileName(std::string_view key, std::string_view signature);

    // A file at the entry's name that does not decode as an entry, or is larger than
    // `entrySizeLimit(messageSize)`, is deleted and the look-up is a miss.
    std::optional<Entry> lookup(const std::string& key, const std::string& signature,
                                std::optional<uint64_t> messageSize = std::nullopt);
    // Virtual so that a test can watch when an entry is stored.
    virtual void store(const Entry& entry, const std::string& key, const std::string& signature,
                       bool persist = true);
    void remove(const std::string& key, const std::string& signature);
    void clearMemory();
    // Deletes, by the 2,000-file / 300 MiB rule, only files the cache wrote: regular files with
    // its names whose header reads as one of its headers. Anything else in the folder is left
    // alone and not counted.
    void prune();

    static std::optional<std::string> encodeEntry(const Entry& entry);
    static std::optional<Entry> decodeEntry(std::string_view data);

    const std::optional<std::filesystem::path>& directory() const { return directory_; }
    // Where writes are prepared before they are moved into the folder: a sibling folder on the
    // same file system, so a prune never sees (or deletes) a write in progress.
    const std::optional<std::filesystem::path>& stagingDirectory() const { return staging_; }
    int64_t writesSincePrune() const;

  private:
    bool writeEntryFile(const std::string& name, const std::string& bytes) const;

    const std::optional<std::filesystem::path> directory_;
    const std::optional<std::filesystem::path> staging_;
    const std::shared_ptr<Clock> clock_;
    MemoryCache<EntryBox> memory_{memoryCountLimit};
    mutable std::mutex lock_;  // guards writesSincePrune_ only
    int64_t writesSincePrune_ = 0;
};

}  // namespace tolvane
