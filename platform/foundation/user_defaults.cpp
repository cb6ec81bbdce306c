#include "platform/foundation/user_defaults.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/foundation/app_group_container.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_store.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/stored_json.h"

namespace tolvane {

namespace {

// The parsed contents of one version of a file.
struct Snapshot {
    enum class State {
        absent,
        read,
        corrupt,     // read, but not a JSON object (or too large or too deep to be one)
        unreadable,  // could not be read now; says nothing about what the file holds
    };
    State state = State::absent;
    nlohmann::json document = nlohmann::json::object();
    PropertyValue::Dictionary values;  // the members that decode; others read as absent
    std::optional<FileIdentity> identity;
    int error = 0;  // the errno behind `unreadable`
};

// One cache entry per file for the whole process, so every store object of one file shares one
// parsed copy.
struct CacheEntry {
    std::mutex mutex;
    std::shared_ptr<const Snapshot> snapshot;
};

std::shared_ptr<CacheEntry> cacheEntry(const std::filesystem::path& file) {
    static std::mutex mutex;
    static auto* entries = new std::unordered_map<std::string, std::shared_ptr<CacheEntry>>();
    std::lock_guard lock(mutex);
    auto& entry = (*entries)[file.string()];
    if (!entry) entry = std::make_shared<CacheEntry>();
    return entry;
}

std::shared_ptr<const Snapshot> snapshotOf(nlohmann::json document,
                                           std::optional<FileIdentity> identity) {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->state = Snapshot::State::read;
    snapshot->identity = identity;
    for (const auto& [key, raw] : document.items()) {
        if (auto value = PropertyValue::fromJSON(raw))
            snapshot->values.emplace(key, std::move(*value));
    }
    snapshot->document = std::move(document);
    return snapshot;
}

std::shared_ptr<const Snapshot> snapshotOf(const StoredFile& file) {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->identity = file.identity;
    switch (file.state) {
        case StoredFile::State::absent:
            return snapshot;
        case StoredFile::State::unreadable:
            snapshot->state = Snapshot::State::unreadable;
            snapshot->error = file.error;
            return snapshot;
        case StoredFile::State::oversized:
            snapshot->state = Snapshot::State::corrupt;
            return snapshot;
        case StoredFile::State::read:
            break;
    }
    auto document = StoredJSON::parse(file.bytes);
    if (!document || !document->is_object()) {
        snapshot->state = Snapshot::State::corrupt;
        return snapshot;
    }
    return snapshotOf(std::move(*document), file.identity);
}

// The cached snapshot when it describes the version `file` came from.
bool isCurrent(const std::shared_ptr<const Snapshot>& snapshot, const StoredFile& file) {
    return snapshot && file.identity && snapshot->identity == file.identity &&
           (snapshot->state == Snapshot::State::read ||
            snapshot->state == Snapshot::State::corrupt);
}

// The current contents of `file`, parsed again only when its identity changed.
std::shared_ptr<const Snapshot> load(const FileStore& store, CacheEntry& entry) {
    std::lock_guard lock(entry.mutex);
    StoredFile now = store.stat();
    if (now.state == StoredFile::State::read && isCurrent(entry.snapshot, now))
        return entry.snapshot;
    if (now.state == StoredFile::State::read) now = store.read();
    entry.snapshot = snapshotOf(now);
    return entry.snapshot;
}

// Only called on values already measured: the walk recurses once per level.
bool containsNonFiniteNumber(const PropertyValue& value) {
    if (auto* d = value.get<double>()) return !std::isfinite(*d);
    if (auto* array = value.get<PropertyValue::Array>()) {
        for (const auto& item : *array) {
            if (containsNonFiniteNumber(item)) return true;
        }
    }
    if (auto* dictionary = value.get<PropertyValue::Dictionary>()) {
        for (const auto& [key, item] : *dictionary) {
            if (containsNonFiniteNumber(item)) return true;
        }
    }
    return false;
}

// Why a file that was read is not taken as settings; the code tells it from a refused read. Its
// path is the file that holds what was read, which a remedy acts on: for a link (a settings file
// kept in a dotfiles folder and linked into place) the file it points to, every link resolved.
Status corruptStatus(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path holder = file;
    if (std::filesystem::is_symlink(file, error)) {
        std::filesystem::path resolved = std::filesystem::canonical(file, error);
        if (!error) holder = std::move(resolved);
    }
    return Status::error(EILSEQ, "not a JSON object", holder.string());
}

const Logger& logger() {
    static const Logger instance("app.tolvane.foundation", "UserDefaults");
    return instance;
}

// What a change made of the document.
enum class Outcome { write, leave, fail };

// Changes the store under its lock: re-reads the file, applies `change` to the document and
// writes it back, so a change always builds on what the file holds at the moment it is written.
// Only a missing file starts from an empty document: a file that was read but is not a JSON
// object (or is too large or too deep to be read) is never replaced by a change of one key, which
// would drop every other setting it holds; the change is skipped and the file kept as it is. A
// file that could not be read refuses the write the same way.
Status modify(const std::filesystem::path& file, const std::string& key,
              const std::function<Outcome(nlohmann::json&)>& change) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    FileStore store(file);
    auto entry = cacheEntry(file);
    std::optional<nlohmann::json> written;
    bool unreadable = false;
    bool noJSONForm = false;
    auto result = store.update([&](const StoredFile& current) {
        std::shared_ptr<const Snapshot> snapshot;
        {
            std::lock_guard lock(entry->mutex);
            snapshot = isCurrent(entry->snapshot, current) ? entry->snapshot : snapshotOf(current);
        }
        if (snapshot->state == Snapshot::State::corrupt) {
            unreadable = true;
            return FileStore::Update::fail();
        }
        nlohmann::json document = snapshot->document;
        switch (change(document)) {
            case Outcome::leave:
                return FileStore::Update::leave();
            case Outcome::fail:
                noJSONForm = true;
                return FileStore::Update::fail();
            case Outcome::write:
                break;
        }
        std::string bytes;
        try {
            bytes = document.dump();
        } catch (const nlohmann::json::exception&) {
            noJSONForm = true;  // a string that is not UTF-8 has no JSON form
            return FileStore::Update::fail();
        }
        written = std::move(document);
        return FileStore::Update::write(std::move(bytes));
    });
    if (!result.ok) {
        // The line gives the reason the caller is given, so a log never tells another story.
        if (unreadable) {
            logger().error(
                "Not writing %{public}s: %{public}s is damaged (%{public}s) and is "
                "kept as it is",
                {key, file.string(), corruptStatus(file).message()});
            return corruptStatus(file);
        }
        if (result.unreadable)
            logger().error(
                "Not writing %{public}s: %{public}s could not be read (%{public}s) and is kept "
                "as it is",
                {key, file.string(), std::strerror(result.failure.code())});
        if (noJSONForm) return Status::error(EINVAL, "The value of " + key + " has no JSON form");
        return result.failure;
    }
    if (!written) return {};

    // The new version is known, so no reader in this process has to parse it again.
    auto snapshot = snapshotOf(std::move(*written), result.identity);
    std::lock_guard entryLock(entry->mutex);
    entry->snapshot = std::move(snapshot);
    return {};
}

// The stored form of `value`; none when it has no JSON form that reads back.
std::optional<nlohmann::json> storableForm(const PropertyValue& value) {
    // A value nested too deeply could not be read back (the file would be refused); it is
    // measured first, since encoding it and every other walk recurse once per level.
    if (value.nestingDepth(StoredJSON::maxDepth) >= StoredJSON::maxDepth) return std::nullopt;
    // JSON has no form for NaN or the infinities; storing them would lose the value silently.
    if (containsNonFiniteNumber(value)) return std::nullopt;
    nlohmann::json encoded = value.toJSON();
    // Tags can add levels to the encoded form; the file's own object adds one more.
    if (StoredJSON::nestingDepth(encoded) >= StoredJSON::maxDepth) return std::nullopt;
    return encoded;
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : path_(std::move(file)) {}

std::shared_ptr<UserDefaults> UserDefaults::suite(const std::string& suiteName) {
    auto container = AppGroupContainer::url(suiteName);
    if (!container) return nullptr;
    return std::make_shared<UserDefaults>(*container / (suiteName + ".json"));
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    std::string name = Bundle::main().identifier().value_or("tolvane");
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos)
        name = "tolvane";
    // Made private here: a write would otherwise create the folder with the umask's rights.
    const auto folder = UserPaths::configHome() / "tolvane";
    UserPaths::privateFolder(folder);
    return std::make_shared<UserDefaults>(folder / (name + ".json"));
}

std::shared_ptr<UserDefaults> UserDefaults::atPath(const std::filesystem::path& file) {
    return std::make_shared<UserDefaults>(file);
}

std::optional<PropertyValue> UserDefaults::object(const std::string& key) const {
    auto snapshot = load(FileStore(path_), *cacheEntry(path_));
    auto it = snapshot->values.find(key);
    if (it == snapshot->values.end()) return std::nullopt;
    return it->second;
}

Status UserDefaults::readStatus() const {
    auto snapshot = load(FileStore(path_), *cacheEntry(path_));
    switch (snapshot->state) {
        case Snapshot::State::absent:
        case Snapshot::State::read:
            return {};
        case Snapshot::State::unreadable:
            return Status::error(snapshot->error, std::strerror(snapshot->error));
        case Snapshot::State::corrupt:
            return corruptStatus(path_);
    }
    return {};
}

Status UserDefaults::writeStatus() const {
    FileStore store(path_);
    FileStore::Lock lock(store.lockPath());
    if (!lock.held()) return lock.status();
    const StoredFile current = store.read();
    if (current.state == StoredFile::State::unreadable) {
        return Status::error(
            current.error, "Could not read " + path_.string() + ": " + std::strerror(current.error),
            path_.string());
    }
    // As many bytes as a write of what the file holds now: a disk or a size limit that stops
    // the one stops the other.
    return store.probeReplace(current.bytes);
}

std::optional<Data> UserDefaults::data(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->is<Data>()) return std::nullopt;
    return *value->get<Data>();
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->is<std::string>()) return std::nullopt;
    return *value->get<std::string>();
}

std::optional<PropertyValue::Dictionary> UserDefaults::dictionary(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->is<PropertyValue::Dictionary>()) return std::nullopt;
    return *value->get<PropertyValue::Dictionary>();
}

int64_t UserDefaults::integer(const std::string& key) const {
    auto value = object(key);
    return value ? value->asInteger().value_or(0) : 0;
}

bool UserDefaults::boolean(const std::string& key) const {
    auto value = object(key);
    return value ? value->asBool().value_or(false) : false;
}

bool UserDefaults::set(const std::string& key, PropertyValue value) {
    return trySet(key, std::move(value)).ok();
}

Status UserDefaults::trySet(const std::string& key, PropertyValue value) {
    auto encoded = storableForm(value);
    if (!encoded) return Status::error(EINVAL, "The value of " + key + " has no JSON form");
    return modify(path_, key, [&](nlohmann::json& document) {
        document[key] = std::move(*encoded);
        return Outcome::write;
    });
}

bool UserDefaults::update(const std::string& key, const Change& change) {
    return tryUpdate(key, change).ok();
}

Status UserDefaults::tryUpdate(const std::string& key, const Change& change) {
    return modify(path_, key, [&](nlohmann::json& document) {
        std::optional<PropertyValue> current;
        if (auto it = document.find(key); it != document.end())
            current = PropertyValue::fromJSON(*it);
        auto value = change(current);
        if (!value) return Outcome::leave;
        auto encoded = storableForm(*value);
        if (!encoded) return Outcome::fail;
        document[key] = std::move(*encoded);
        return Outcome::write;
    });
}

bool UserDefaults::remove(const std::string& key) {
    return modify(path_, key,
                  [&](nlohmann::json& document) {
                      return document.erase(key) > 0 ? Outcome::write : Outcome::leave;
                  })
        .ok();
}

}  // namespace tolvane
