#include "extension/results/translation_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "extension/results/cache_folder.h"
#include "platform/foundation/app_group_container.h"
#include "platform/foundation/crypto.h"
#include "platform/foundation/file_store.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/required.h"
#include "shared/translation_storage.h"

namespace tolvane {

namespace {

std::string sortedJoined(std::vector<std::string> codes) {
    std::sort(codes.begin(), codes.end());  // byte order of UTF-8 is code-point order
    std::string joined;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) joined += ',';
        joined += codes[i];
    }
    return joined;
}

const Logger& logger() {
    static const Logger instance("app.tolvane.extension", "TranslationCache");
    return instance;
}

std::optional<std::filesystem::path> stagingFor(const std::filesystem::path& folder) {
    return folder.parent_path() / ("." + folder.filename().string() + ".staging");
}

// The folder when it and its staging folder can be made the user's alone; else none, so the
// cache keeps its entries in memory and touches nothing on disk.
std::optional<std::filesystem::path> usableFolder(std::optional<std::filesystem::path> folder) {
    if (!folder) {
        logger().error("Saved translations are off for this process: no cache folder");
        return std::nullopt;
    }
    if (!CacheFolder::makePrivateFolder(*folder) ||
        !CacheFolder::makePrivateFolder(*stagingFor(*folder))) {
        logger().error("Saved translations are off for this process: %{public}s is not usable",
                       {folder->string()});
        return std::nullopt;
    }
    return folder;
}

// Whether a file of the folder was written by the cache: its name and a header it can read.
bool isOwnEntryFile(const CacheFolder::Item& item) {
    if (!item.regularFile || !AppGroupContainer::isSavedResultName(item.path.filename().string()))
        return false;
    const std::optional<std::string> start = CacheFolder::readStart(item.path, 4);
    if (!start || start->size() < 4) return false;
    uint64_t length = 0;
    for (char byte : *start) length = (length << 8) | static_cast<unsigned char>(byte);
    if (length == 0 || length > uint64_t(TranslationCache::sizeLimit)) return false;
    const std::optional<std::string> header = CacheFolder::readStart(item.path, 4 + length);
    if (!header || header->size() != 4 + length) return false;
    return TranslationCacheEntryFile::decodeHeader(std::string_view(*header).substr(4)).has_value();
}

}  // namespace

// The process's cache is the one object here built on the process's clock: only the plug-in's
// entry reaches it, and hands it (with that clock) to everything below.
TranslationCache& TranslationCache::shared() {
    static TranslationCache* const instance =
        new TranslationCache(TranslationStorage::cacheDirectory(), Clock::shared());
    return *instance;
}

uint64_t TranslationCache::entrySizeLimit(std::optional<uint64_t> messageSize) {
    const auto whole = uint64_t(sizeLimit);
    if (!messageSize) return whole;
    if (*messageSize > (whole - entrySizeAllowance) / entrySizePerMessageByte) return whole;
    return entrySizeAllowance + *messageSize * entrySizePerMessageByte;
}

TranslationCache::TranslationCache(std::optional<std::filesystem::path> directory,
                                   std::shared_ptr<Clock> clock)
    : directory_(usableFolder(std::move(directory))),
      staging_(directory_ ? stagingFor(*directory_) : std::nullopt),
      clock_(required(std::move(clock), "TranslationCache clock")) {
    prune();
}

std::string TranslationCache::settingsSignature(
    const TranslationSettings& settings, const std::optional<TranslationOverride>& override) {
    return settingsSignature(settings, override, TranslationStorage::cacheGeneration());
}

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

std::string TranslationCache::cacheKey(std::string_view messageKey, std::string_view data) {
    return std::string(messageKey) + "#" + Crypto::sha256Hex(data).substr(0, 32);
}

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

std::optional<TranslationCache::Entry> TranslationCache::lookup(
    const std::string& key, const std::string& signature, std::optional<uint64_t> messageSize) {
    const std::string name = fileName(key, signature);
    if (std::shared_ptr<EntryBox> box = memory_.object(name)) return box->entry;
    if (!directory_) return std::nullopt;
    const std::filesystem::path path = *directory_ / name;
    std::optional<CacheFolder::EntryFile> file =
        CacheFolder::EntryFile::read(path, entrySizeLimit(messageSize));
    std::optional<Entry> entry;
    if (file) entry = decodeEntry(file->bytes());
    if (!entry) {
        // A file at an entry's name that is not an entry (planted, cut short, far too large, a
        // link or a pipe) would cost every later look-up the same work: it goes. A folder or a
        // file that could not be opened for another reason stays.
        struct stat info {};
        if (lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
            (file || !S_ISREG(info.st_mode) ||
             uint64_t(info.st_size) > entrySizeLimit(messageSize))) {
            CacheFolder::removeFile(path);
        }
        return std::nullopt;
    }
    memory_.setObject(std::make_shared<EntryBox>(EntryBox{*entry}), name);
    file->setModificationDate(clock_->now());
    return entry;
}

void TranslationCache::store(const Entry& entry, const std::string& key,
                             const std::string& signature, bool persist) {
    const std::string name = fileName(key, signature);
    memory_.setObject(std::make_shared<EntryBox>(EntryBox{entry}), name);
    if (!persist || !directory_) return;
    const std::optional<std::string> bytes = encodeEntry(entry);
    if (!bytes) return;
    writeEntryFile(name, *bytes);  // a failed write still counts
    bool pruneNow = false;
    {
        std::lock_guard guard(lock_);
        if (++writesSincePrune_ >= writesPerPrune) {
            writesSincePrune_ = 0;
            pruneNow = true;
        }
    }
    if (pruneNow) prune();
}

void TranslationCache::remove(const std::string& key, const std::string& signature) {
    const std::string name = fileName(key, signature);
    memory_.removeObject(name);
    if (directory_) unlink((*directory_ / name).c_str());
}

void TranslationCache::clearMemory() {
    memory_.removeAllObjects();
}

void TranslationCache::prune() {
    if (!directory_) return;
    std::optional<std::vector<CacheFolder::Item>> items = CacheFolder::list(*directory_);
    if (!items) return;
    std::erase_if(*items, [](const CacheFolder::Item& item) {
        return !item.regularFile ||
               !AppGroupContainer::isSavedResultName(item.path.filename().string());
    });
    for (std::size_t index : CacheFolder::itemsToDelete(*items, fileLimit, sizeLimit)) {
        if (isOwnEntryFile((*items)[index])) CacheFolder::removeFile((*items)[index].path);
    }
}

int64_t TranslationCache::writesSincePrune() const {
    std::lock_guard guard(lock_);
    return writesSincePrune_;
}

bool TranslationCache::writeEntryFile(const std::string& name, const std::string& bytes) const {
    // Prepared in the staging folder and moved over the entry in one step.
    FileStore::Options options;
    options.sizeLimit = std::size_t(sizeLimit);
    options.stagingFolder = *staging_;
    // An entry needs atomicity, not durability: a file a crash cut short reads as a miss.
    options.durable = false;
    const FileStore file(*directory_ / name, options);
    Result<FileIdentity> written = file.replace(bytes);
    // The folders were deleted while the process ran (the user cleared the cache): made again as
    // they were at the start, so entries are saved again without a restart.
    if (!written && written.status().code() == ENOENT &&
        CacheFolder::makePrivateFolder(*directory_) && CacheFolder::makePrivateFolder(*staging_)) {
        written = file.replace(bytes);
    }
    return written.has_value();
}

}  // namespace tolvane
