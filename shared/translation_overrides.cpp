#include "shared/translation_overrides.h"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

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

namespace {

// The process-wide stores, made on first use where the records are then. Held in place so that a
// reset for a test keeps every pointer to them valid.
std::optional<TranslationOverrides>& sharedEmails() {
    static auto* store =
        new std::optional<TranslationOverrides>(std::in_place, TranslationStorage::overridesURL());
    return *store;
}

std::optional<TranslationOverrides>& sharedSenders() {
    static auto* store = new std::optional<TranslationOverrides>(
        std::in_place, TranslationStorage::senderRulesURL());
    return *store;
}

}  // namespace

TranslationOverrides& TranslationOverrides::emails() {
    return *sharedEmails();
}

TranslationOverrides& TranslationOverrides::senders() {
    return *sharedSenders();
}

void TranslationOverrides::resetSharedForTesting() {
    sharedEmails().emplace(TranslationStorage::overridesURL());
    sharedSenders().emplace(TranslationStorage::senderRulesURL());
}

void TranslationOverrides::adopt(const StoredFile& file) {
    entries_.clear();
    loadedFileUnreadable_ = false;
    loaded_ = file.identity;
    loadedKnown_ = true;
    switch (file.state) {
        case StoredFile::State::absent:
            return;
        case StoredFile::State::unreadable:
            // Reads as empty for now, but the file may well hold the user's choices: read it
            // again next time, and never write over it meanwhile.
            loadedKnown_ = false;
            return;
        case StoredFile::State::oversized:
            loadedFileUnreadable_ = true;
            return;
        case StoredFile::State::read:
            break;
    }
    if (auto decoded = decodeEntries(file.bytes)) {
        entries_ = std::move(*decoded);
    } else {
        // A file that cannot be decoded still holds the user's other choices.
        loadedFileUnreadable_ = true;
    }
}

void TranslationOverrides::reloadIfChanged() {
    if (!fileURL_) return;
    FileStore store(*fileURL_);
    if (loadedKnown_ && store.unchangedSince(loaded_)) return;
    adopt(store.read());
}

bool TranslationOverrides::update(const std::function<void()>& change, bool reloadFirst) {
    if (!fileURL_) {
        change();
        return true;
    }
    // Another process may write the same file at the same moment: the lock is held across the
    // read-change-write and the file is read afresh under it, so neither process drops the
    // other's entry (file times are too coarse to tell two quick writes apart).
    FileStore store(*fileURL_);
    auto result = store.update([&](const StoredFile& current) {
        if (reloadFirst) adopt(current);
        change();
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, entry] : entries_) object[key] = entry.toJSON();
        auto bytes = encodeCompactJSON(object);
        if (!bytes) return FileStore::Update::fail();
        // Keep an undecodable file aside instead of overwriting every entry it may still hold.
        return FileStore::Update::write(std::move(*bytes), loadedFileUnreadable_);
    });
    // After a failed write the changed entries stay in memory, and the identity of the unchanged
    // file is remembered.
    if (!result.ok) return false;
    loaded_ = result.identity;
    loadedKnown_ = true;
    loadedFileUnreadable_ = false;
    return true;
}

std::optional<TranslationOverride> TranslationOverrides::lookup(const std::string& key) {
    std::lock_guard guard(lock_);
    reloadIfChanged();
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

bool TranslationOverrides::set(const std::optional<TranslationOverride>& override,
                               const std::string& key) {
    std::lock_guard guard(lock_);
    return update(
        [&] {
            if (!override || override->isEmpty()) {
                entries_.erase(key);
            } else {
                entries_.insert_or_assign(key, *override);
            }
            if (entries_.size() > maxEntries) {
                std::vector<std::pair<Date, std::string>> byAge;
                byAge.reserve(entries_.size());
                for (const auto& [entryKey, entry] : entries_)
                    byAge.emplace_back(entry.updated, entryKey);
                std::sort(byAge.begin(), byAge.end());
                size_t excess = entries_.size() - maxEntries;
                for (size_t i = 0; i < excess; ++i) entries_.erase(byAge[i].second);
            }
        },
        /*reloadFirst=*/true);
}

void TranslationOverrides::removeAll() {
    std::lock_guard guard(lock_);
    (void)update([&] { entries_.clear(); }, /*reloadFirst=*/false);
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
