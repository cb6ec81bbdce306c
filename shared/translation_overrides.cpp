#include "shared/translation_overrides.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "platform/foundation/app_group_container.h"
#include "shared/file_lock.h"
#include "shared/json_encoding.h"
#include "shared/translation_storage.h"

namespace tolvane {
namespace {

using Entries = std::unordered_map<std::string, TranslationOverride>;

std::optional<Entries> decodeEntries(const std::string& bytes) {
    auto parsed = decodeJSON(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    Entries entries;
    for (const auto& [key, value] : parsed->items()) {
        auto entry = TranslationOverride::fromJSON(value);
        if (!entry) return std::nullopt;  // one bad entry makes the file unreadable
        entries.emplace(key, std::move(*entry));
    }
    return entries;
}

}  // namespace

TranslationOverrides::TranslationOverrides(std::optional<std::filesystem::path> fileURL)
    : fileURL_(std::move(fileURL)) {}

TranslationOverrides& TranslationOverrides::emails() {
    static TranslationOverrides* store =
        new TranslationOverrides(TranslationStorage::overridesURL());
    return *store;
}

TranslationOverrides& TranslationOverrides::senders() {
    static TranslationOverrides* store =
        new TranslationOverrides(TranslationStorage::senderRulesURL());
    return *store;
}

TranslationOverrides::FileIdentity TranslationOverrides::currentIdentity() const {
    FileIdentity identity;
    struct stat info {};
    if (!fileURL_ || ::stat(fileURL_->c_str(), &info) != 0) return identity;
    identity.modificationNanoseconds =
        int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + int64_t(info.st_mtim.tv_nsec);
    identity.fileNumber = std::pair<uint64_t, uint64_t>(info.st_dev, info.st_ino);
    return identity;
}

void TranslationOverrides::reloadIfChanged() {
    if (!fileURL_) return;
    FileIdentity identity = currentIdentity();
    if (identity == loaded_) return;
    loaded_ = identity;
    loadedFileUnreadable_ = false;
    auto bytes = readWholeFile(*fileURL_);
    auto decoded = bytes ? decodeEntries(*bytes) : std::nullopt;
    if (decoded) {
        entries_ = std::move(*decoded);
    } else {
        entries_.clear();
        // A file that exists but cannot be read or decoded still holds the user's other choices.
        loadedFileUnreadable_ = identity.fileNumber.has_value();
    }
}

void TranslationOverrides::save() {
    if (!fileURL_) return;
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, entry] : entries_) object[key] = entry.toJSON();
    auto bytes = encodeCompactJSON(object);
    if (!bytes) return;
    if (loadedFileUnreadable_) {
        // Keep the unreadable file aside instead of overwriting every entry it may still hold.
        std::error_code error;
        std::filesystem::rename(*fileURL_, fileURL_->string() + ".corrupt", error);
        loadedFileUnreadable_ = false;
    }
    writeFileAtomically(*fileURL_, *bytes);
    loaded_ = currentIdentity();
}

std::optional<TranslationOverride> TranslationOverrides::lookup(const std::string& key) {
    std::lock_guard guard(lock_);
    reloadIfChanged();
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void TranslationOverrides::set(const std::optional<TranslationOverride>& override,
                               const std::string& key) {
    std::lock_guard guard(lock_);
    // Another process may write the same file at the same moment: hold its lock across the
    // read-change-write and read the file afresh, so neither process drops the other's entry
    // (file times are too coarse to tell two quick writes apart).
    std::optional<FileLock> fileLock;
    if (fileURL_) {
        fileLock.emplace(*fileURL_);
        // Forget the remembered identity only while the file exists: a file deleted since the
        // last read must still empty the store, not be written back from memory.
        if (currentIdentity().fileNumber) loaded_ = FileIdentity{};
    }
    reloadIfChanged();

    if (!override || override->isEmpty()) {
        entries_.erase(key);
    } else {
        entries_.insert_or_assign(key, *override);
    }

    if (entries_.size() > maxEntries) {
        std::vector<std::pair<Date, std::string>> byAge;
        byAge.reserve(entries_.size());
        for (const auto& [entryKey, entry] : entries_) byAge.emplace_back(entry.updated, entryKey);
        std::sort(byAge.begin(), byAge.end());
        size_t excess = entries_.size() - maxEntries;
        for (size_t i = 0; i < excess; ++i) entries_.erase(byAge[i].second);
    }
    save();
}

void TranslationOverrides::removeAll() {
    std::lock_guard guard(lock_);
    std::optional<FileLock> fileLock;
    if (fileURL_) fileLock.emplace(*fileURL_);
    entries_.clear();
    save();
}

size_t TranslationOverrides::count() {
    std::lock_guard guard(lock_);
    reloadIfChanged();
    return entries_.size();
}

std::vector<std::pair<std::string, TranslationOverride>> TranslationOverrides::sortedEntries() {
    std::lock_guard guard(lock_);
    reloadIfChanged();
    std::vector<std::pair<std::string, TranslationOverride>> result(entries_.begin(),
                                                                    entries_.end());
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        if (a.second.updated != b.second.updated) return a.second.updated > b.second.updated;
        return a.first < b.first;
    });
    return result;
}

std::optional<TranslationOverride> TranslationOverrides::resolve(
    const std::string& messageKey, const std::optional<std::string>& senderKey,
    TranslationOverrides& emails, TranslationOverrides& senders) {
    auto perMessage = emails.lookup(messageKey);
    if (perMessage && perMessage->mode) return perMessage;
    if (!senderKey) return perMessage;
    auto rule = senders.lookup(*senderKey);
    if (!rule || !rule->mode) return perMessage;
    TranslationOverride result;
    result.mode = rule->mode;
    result.language = perMessage ? perMessage->language : std::nullopt;
    result.updated = perMessage ? perMessage->updated : Date::distantPast();
    return result;
}

}  // namespace tolvane
