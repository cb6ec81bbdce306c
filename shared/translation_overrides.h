#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/file_store.h"
#include "shared/translation_override.h"

namespace tolvane {

// A keyed store of overrides backed by one JSON file in the shared container. Both deliverables
// read and write the same files; each store re-reads its file whenever the file's identity
// (device, inode, size, modification time) changed, so it sees the other process's writes before
// it answers. Writes hold the file's lock and read it afresh, so two processes lose no entry; a
// file that could not be read (as opposed to one that is missing or does not decode) is never
// written over.
class TranslationOverrides {
  public:
    static constexpr size_t maxEntries = 5000;
    // Posted by the application after it changed stored choices or rules, so the extension asks
    // the mail client to show its messages again under them (the popup's changes ask in-process).
    static constexpr const char* changedNotification =
        "Q7R2ZK5T9W.app.tolvane.mac.overrides-changed";

    explicit TranslationOverrides(std::optional<std::filesystem::path> fileURL);

    // Per-message choices (TranslationOverrides.json) and per-sender rules (SenderRules.json).
    static TranslationOverrides& emails();
    static TranslationOverrides& senders();
    // Points emails() and senders() at the records' location as it is now, holding nothing yet:
    // a test in a home of its own starts from its own files, not from where the first test of
    // the process was. Nothing may be using them at the time.
    static void resetSharedForTesting();

    std::optional<TranslationOverride> lookup(const std::string& key);
    // Returns whether the change reached the file (always true for a store without a file); after
    // a failed write the change stays in memory only.
    bool set(const std::optional<TranslationOverride>& override, const std::string& key);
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
    // Takes `file` (just read) as the store's contents.
    void adopt(const StoredFile& file);
    void reloadIfChanged();
    // Applies `change` to the entries and writes them: under the file's lock, after reading the
    // file afresh, when there is a file.
    bool update(const std::function<void()>& change, bool reloadFirst);

    const std::optional<std::filesystem::path> fileURL_;
    std::mutex lock_;
    std::unordered_map<std::string, TranslationOverride> entries_;
    // The version of the file the entries came from (none: there was no file); not known after
    // a failed read, so the next operation reads again.
    std::optional<FileIdentity> loaded_;
    bool loadedKnown_ = false;
    // True while the file on disk could not be decoded: the next save keeps it aside first.
    bool loadedFileUnreadable_ = false;
};

}  // namespace tolvane
