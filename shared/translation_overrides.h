#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/translation_override.h"

namespace tolvane {

// A keyed store of overrides backed by one JSON file in the shared container. Both deliverables
// read and write the same files; each store re-reads its file whenever the file's modification
// date or file number changed, so it sees the other process's writes before it answers.
class TranslationOverrides {
  public:
    static constexpr size_t maxEntries = 5000;

    explicit TranslationOverrides(std::optional<std::filesystem::path> fileURL);

    // Per-message choices (TranslationOverrides.json) and per-sender rules (SenderRules.json).
    static TranslationOverrides& emails();
    static TranslationOverrides& senders();

    std::optional<TranslationOverride> lookup(const std::string& key);
    void set(const std::optional<TranslationOverride>& override, const std::string& key);
    void removeAll();
    size_t count();
    std::vector<std::pair<std::string, TranslationOverride>> sortedEntries();

    // The override that applies to a message: a per-message choice with a mode wins; otherwise a
    // sender rule's mode, keeping a per-message language correction.
    static std::optional<TranslationOverride> resolve(const std::string& messageKey,
                                                      const std::optional<std::string>& senderKey,
                                                      TranslationOverrides& emails,
                                                      TranslationOverrides& senders);

    const std::optional<std::filesystem::path>& fileURL() const { return fileURL_; }

  private:
    struct FileIdentity {
        std::optional<int64_t> modificationNanoseconds;
        std::optional<std::pair<uint64_t, uint64_t>> fileNumber;  // device, inode
        bool operator==(const FileIdentity&) const = default;
    };

    FileIdentity currentIdentity() const;
    void reloadIfChanged();
    void save();

    const std::optional<std::filesystem::path> fileURL_;
    std::mutex lock_;
    std::unordered_map<std::string, TranslationOverride> entries_;
    FileIdentity loaded_;
    // True while the file on disk could not be decoded: the next save keeps it aside first.
    bool loadedFileUnreadable_ = false;
};

}  // namespace tolvane
