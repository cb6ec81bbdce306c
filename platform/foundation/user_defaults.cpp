#include "platform/foundation/user_defaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <mutex>
#include <random>
#include <unordered_map>

#include "platform/foundation/app_group_container.h"
#include "platform/foundation/bundle.h"

namespace tolvane {

namespace {

// What identifies one version of a store's file. Writers give every new version a modification
// time later than the one it replaces, so a reused inode number never looks unchanged.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t mtimeNanoseconds = 0;
    off_t size = 0;
    bool operator==(const FileIdentity&) const = default;

    static FileIdentity of(const struct stat& info) {
        return FileIdentity{info.st_dev, info.st_ino,
                            int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                            info.st_size};
    }
};

// The parsed contents of one version of a file.
struct Snapshot {
    bool exists = false;
    bool readable = true;  // false: the file exists but is not a JSON object
    nlohmann::json document = nlohmann::json::object();
    PropertyValue::Dictionary values;  // the members that decode; others read as absent
    FileIdentity identity;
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

std::shared_ptr<const Snapshot> parse(const std::string& bytes, const FileIdentity& identity) {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->exists = true;
    snapshot->identity = identity;
    nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        snapshot->readable = false;
        return snapshot;
    }
    for (const auto& [key, raw] : document.items()) {
        if (auto value = PropertyValue::fromJSON(raw))
            snapshot->values.emplace(key, std::move(*value));
    }
    snapshot->document = std::move(document);
    return snapshot;
}

std::shared_ptr<const Snapshot> emptySnapshot() {
    static auto* empty = new std::shared_ptr<const Snapshot>(std::make_shared<Snapshot>());
    return *empty;
}

// The current contents of `file`, parsed again only when its identity changed.
std::shared_ptr<const Snapshot> load(const std::filesystem::path& file, CacheEntry& entry) {
    std::lock_guard lock(entry.mutex);
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) {
        entry.snapshot = emptySnapshot();
        return entry.snapshot;
    }
    if (entry.snapshot && entry.snapshot->exists &&
        entry.snapshot->identity == FileIdentity::of(info)) {
        return entry.snapshot;
    }
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        entry.snapshot = emptySnapshot();
        return entry.snapshot;
    }
    // The identity is taken from the open file, so it always matches the bytes read.
    struct stat opened {};
    std::string bytes;
    bool ok = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    char buffer[65536];
    while (ok) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (!ok) {
        auto unreadable = std::make_shared<Snapshot>();
        unreadable->exists = true;
        unreadable->readable = false;
        entry.snapshot = unreadable;
        return entry.snapshot;
    }
    entry.snapshot = parse(bytes, FileIdentity::of(opened));
    return entry.snapshot;
}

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

// Writes a new version of the store with a modification time later than `previous`, fsyncs it
// and renames it into place. Returns the new version's identity.
std::optional<FileIdentity> replaceFile(const std::filesystem::path& file, const std::string& bytes,
                                        const std::optional<FileIdentity>& previous) {
    std::filesystem::path temporary =
        file.parent_path() / ("." + file.filename().string() + ".tmp-" + temporaryNameSuffix());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    bool ok = true;
    size_t written = 0;
    while (ok && written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            ok = false;
        else
            written += static_cast<size_t>(n);
    }
    struct stat info {};
    if (ok) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        int64_t nanoseconds = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
        if (previous && nanoseconds <= previous->mtimeNanoseconds) {
            nanoseconds = previous->mtimeNanoseconds + 1;
        }
        timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
        times[1].tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
        ok = futimens(fd, times) == 0 && fsync(fd) == 0 && fstat(fd, &info) == 0;
    }
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(temporary.c_str(), file.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return std::nullopt;
    }
    int folderFd = open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return FileIdentity::of(info);
}

// Holds the store's sidecar lock file exclusively while it lives.
class WriteLock {
  public:
    explicit WriteLock(const std::filesystem::path& file) {
        std::filesystem::path lockFile = file;
        lockFile += ".lock";
        fd_ = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~WriteLock() {
        if (fd_ >= 0) close(fd_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Changes one member of the store under its lock: re-reads the file, applies `change` to the
// document and writes it back. A file that is not a JSON object is kept aside as
// "<file>.corrupt" (replacing an older one) instead of being overwritten.
// `change` returns false when it left the document as it was; nothing is written then.
bool modify(const std::filesystem::path& file, const std::function<bool(nlohmann::json&)>& change) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    WriteLock lock(file);
    if (!lock.held()) return false;

    auto entry = cacheEntry(file);
    auto current = load(file, *entry);
    nlohmann::json document = current->readable ? current->document : nlohmann::json::object();
    std::optional<FileIdentity> previous;
    if (current->exists) previous = current->identity;
    if (!change(document)) return true;
    std::string bytes;
    try {
        bytes = document.dump();
    } catch (const nlohmann::json::exception&) {
        return false;  // a string that is not UTF-8 has no JSON form
    }
    if (current->exists && !current->readable) {
        std::filesystem::path aside = file;
        aside += ".corrupt";
        if (rename(file.c_str(), aside.c_str()) != 0) return false;
    }
    auto identity = replaceFile(file, bytes, previous);
    if (!identity) return false;

    // The new version is known, so no reader in this process has to parse it again.
    auto written = std::make_shared<Snapshot>();
    written->exists = true;
    written->identity = *identity;
    for (const auto& [key, raw] : document.items()) {
        if (auto value = PropertyValue::fromJSON(raw))
            written->values.emplace(key, std::move(*value));
    }
    written->document = std::move(document);
    std::lock_guard entryLock(entry->mutex);
    entry->snapshot = std::move(written);
    return true;
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : path_(std::move(file)) {}

std::shared_ptr<UserDefaults> UserDefaults::suite(const std::string& suiteName) {
    auto container = AppGroupContainer::url(suiteName);
    if (!container) return nullptr;
    return std::make_shared<UserDefaults>(*container / "Library" / "Preferences" /
                                          (suiteName + ".json"));
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    std::string name = Bundle::main().identifier().value_or("tolvane");
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos)
        name = "tolvane";
    return std::make_shared<UserDefaults>(UserPaths::configHome() / "tolvane" / (name + ".json"));
}

std::shared_ptr<UserDefaults> UserDefaults::atPath(const std::filesystem::path& file) {
    return std::make_shared<UserDefaults>(file);
}

std::optional<PropertyValue> UserDefaults::object(const std::string& key) const {
    auto snapshot = load(path_, *cacheEntry(path_));
    auto it = snapshot->values.find(key);
    if (it == snapshot->values.end()) return std::nullopt;
    return it->second;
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
    // JSON has no form for NaN or the infinities; storing them would lose the value silently.
    if (containsNonFiniteNumber(value)) return false;
    nlohmann::json encoded = value.toJSON();
    return modify(path_, [&](nlohmann::json& document) {
        document[key] = std::move(encoded);
        return true;
    });
}

bool UserDefaults::remove(const std::string& key) {
    return modify(path_, [&](nlohmann::json& document) { return document.erase(key) > 0; });
}

}  // namespace tolvane
