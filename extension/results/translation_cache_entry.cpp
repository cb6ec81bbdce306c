/*
 * Converts a cached translation result between its in-memory struct and two stored forms. One is a
 * plain JSON object; the other is an entry file made of a length prefix, a JSON header and the raw
 * message bytes. The entry-file path goes through a separate header record, so a header can be
 * checked without loading the message that follows. Both readers share the typed field helpers,
 * which tell a missing value from a wrongly typed one. Failure is reported as an empty optional,
 * never as a half-filled entry.
 */
#include "extension/results/translation_cache_entry.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/foundation/crypto.h"
#include "platform/foundation/stored_json.h"
#include "shared/json_encoding.h"

namespace tolvane {

namespace {

using nlohmann::json;

// A present value of the wrong type makes the whole record unreadable; null counts as absent, as
// the platform decoder reads optional keys.
enum class Read { absent, ok, wrongType };

// Writes to out only on Read::ok, so a caller's default survives an absent or mistyped value.
Read readText(const json& object, const char* key, std::optional<std::string>& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return Read::absent;
    if (!it->is_string()) return Read::wrongType;
    out = it->get<std::string>();
    return Read::ok;
}

// Null is not a string, so here it fails just as a missing key does, unlike in readText.
bool readRequiredText(const json& object, const char* key, std::string& out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool readRequiredFlag(const json& object, const char* key, bool& out) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

// Integers are accepted too: a stored 1 reads as 1.0.
Read readScore(const json& object, std::optional<double>& out) {
    auto it = object.find("score");
    if (it == object.end() || it->is_null()) return Read::absent;
    if (!it->is_number()) return Read::wrongType;
    const double value = it->get<double>();
    if (!std::isfinite(value)) return Read::wrongType;
    out = value;
    return Read::ok;
}

// Text that does not decode as Base64 counts as the wrong type, so the caller drops the whole
// record instead of losing one field.
Read readBase64(const json& object, const char* key, std::optional<std::string>& out) {
    std::optional<std::string> text;
    const Read read = readText(object, key, text);
    if (read != Read::ok) return read;
    out = Base64::decode(*text);
    return out ? Read::ok : Read::wrongType;
}

std::string bytesView(std::string_view bytes) {
    return Base64::encode(bytes);
}

}  // namespace

std::optional<nlohmann::json> TranslationCacheEntry::toJSON() const {
    // JSON has no form for NaN or infinity; the library would write null, which readScore would
    // take for an absent score.
    if (score && !std::isfinite(*score)) return std::nullopt;
    json object = {{"plan", plan}, {"lowConfidence", lowConfidence}, {"translated", translated}};
    if (language) object["language"] = *language;
    if (score) object["score"] = *score;
    // Base64, because a JSON string must be UTF-8 and message bytes may be anything.
    if (bytes) object["bytes"] = bytesView(*bytes);
    if (debugContext) object["debugContext"] = bytesView(*debugContext);
    return object;
}

std::optional<TranslationCacheEntry> TranslationCacheEntry::fromJSON(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    TranslationCacheEntry entry;
    if (!readRequiredText(object, "plan", entry.plan) ||
        !readRequiredFlag(object, "lowConfidence", entry.lowConfidence) ||
        !readRequiredFlag(object, "translated", entry.translated))
        return std::nullopt;
    // Only wrongType rejects the record; absent leaves the field empty, matching toJSON, which
    // omits empty fields.
    if (readText(object, "language", entry.language) == Read::wrongType ||
        readScore(object, entry.score) == Read::wrongType ||
        readBase64(object, "bytes", entry.bytes) == Read::wrongType ||
        readBase64(object, "debugContext", entry.debugContext) == Read::wrongType)
        return std::nullopt;
    return entry;
}

namespace TranslationCacheEntryFile {

std::optional<std::string> encodeHeader(const TranslationCacheMeta& meta) {
    if (meta.score && !std::isfinite(*meta.score)) return std::nullopt;
    json header = {{"plan", meta.plan},
                   {"lowConfidence", meta.lowConfidence},
                   {"translated", meta.translated},
                   {"hasBytes", meta.hasBytes}};
    if (meta.language) header["language"] = *meta.language;
    if (meta.score) header["score"] = *meta.score;
    if (meta.debugContext) header["debugContext"] = Base64::encode(*meta.debugContext);
    if (meta.byteCount) header["byteCount"] = *meta.byteCount;
    return encodeCompactJSON(header);
}

// Also decides, through the cache's prune, which files count as its own, so a stricter or looser
// check here changes what may be deleted.
std::optional<TranslationCacheMeta> decodeHeader(std::string_view text) {
    // Nested no deeper than any other stored JSON, checked before the parser recurses into it.
    const std::optional<json> parsed = StoredJSON::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const json& header = *parsed;
    TranslationCacheMeta meta;
    if (!readRequiredText(header, "plan", meta.plan) ||
        !readRequiredFlag(header, "lowConfidence", meta.lowConfidence) ||
        !readRequiredFlag(header, "translated", meta.translated) ||
        !readRequiredFlag(header, "hasBytes", meta.hasBytes))
        return std::nullopt;
    if (readText(header, "language", meta.language) == Read::wrongType ||
        readScore(header, meta.score) == Read::wrongType ||
        readBase64(header, "debugContext", meta.debugContext) == Read::wrongType)
        return std::nullopt;
    if (auto it = header.find("byteCount"); it != header.end() && !it->is_null()) {
        // Refuses negatives and fractions before the conversion below, which would turn -1 into a
        // huge count.
        if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<int64_t>() >= 0))
            return std::nullopt;
        meta.byteCount = it->get<uint64_t>();
    }
    return meta;
}

std::optional<std::string> encode(const TranslationCacheEntry& entry) {
    // Filled by position, so the order must follow the struct's fields; two swapped flags would
    // still compile.
    TranslationCacheMeta meta{entry.plan,          entry.language,   entry.score,
                              entry.lowConfidence, entry.translated, entry.bytes.has_value(),
                              entry.debugContext,  std::nullopt};
    if (entry.bytes) meta.byteCount = entry.bytes->size();
    const std::optional<std::string> header = encodeHeader(meta);
    // The length has to fit the four-byte prefix.
    if (!header || header->size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    const auto length = static_cast<uint32_t>(header->size());
    std::string file;
    file.reserve(4 + header->size() + (entry.bytes ? entry.bytes->size() : 0));
    // Highest byte first: a header of 300 bytes (0x12C) gives 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<char>((length >> shift) & 0xFF));
    file += *header;
    if (entry.bytes) file += *entry.bytes;
    return file;
}

std::optional<TranslationCacheEntry> decode(std::string_view data) {
    if (data.size() < 4) return std::nullopt;
    uint64_t length = 0;
    // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed. 00 00
    // 01 2C reads back as 1 * 256 + 44 = 300.
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(data[i]);
    // The subtraction cannot wrap, as the size is at least 4 here. With a length of 300, a
    // 200-byte file has only 196 bytes left and is refused.
    if (length == 0 || data.size() - 4 < length) return std::nullopt;
    std::optional<TranslationCacheMeta> meta = decodeHeader(data.substr(4, length));
    if (!meta) return std::nullopt;
    // A translated entry is its output message: without one it would show the original under a
    // "Translated from" banner.
    if (meta->translated && !meta->hasBytes) return std::nullopt;
    TranslationCacheEntry entry{meta->plan,          meta->language,   meta->score,
                                meta->lowConfidence, meta->translated, std::nullopt,
                                meta->debugContext};
    if (meta->hasBytes) {
        const std::string_view rest = data.substr(4 + length);
        // A 1,304-byte file with a 300-byte header leaves 1,000 bytes, so a byteCount of 1,200
        // means a cut file. Without a count, whatever remains is taken as the message.
        if (meta->byteCount && *meta->byteCount != rest.size()) return std::nullopt;
        // Nor is an empty message one: it would show an empty email under that banner.
        if (meta->translated && rest.empty()) return std::nullopt;
        // Copied, since rest only points into the caller's buffer. An untranslated entry may hold
        // an empty string here, which stays distinct from having no bytes.
        entry.bytes = std::string(rest);
    }
    return entry;
}

}  // namespace TranslationCacheEntryFile
}  // namespace tolvane
