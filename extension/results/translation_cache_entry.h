#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tolvane {

// The outcome of decoding one message, as the result cache keeps it.
struct TranslationCacheEntry {
    std::string plan;  // the plan reason, e.g. "translate:es" or "translation_off"
    std::optional<std::string> language;
    std::optional<double> score;
    bool lowConfidence = false;
    bool translated = false;
    std::optional<std::string> bytes;         // the output message; none: show it as it arrived
    std::optional<std::string> debugContext;  // the decoded message's context record

    bool operator==(const TranslationCacheEntry&) const = default;

    // The JSON object of the seven fields, byte buffers as Base64 (not the entry-file form).
    std::optional<nlohmann::json> toJSON() const;
    static std::optional<TranslationCacheEntry> fromJSON(const nlohmann::json& object);
};

// The header of an entry file: the entry without its bytes, and whether bytes follow.
struct TranslationCacheMeta {
    std::string plan;
    std::optional<std::string> language;
    std::optional<double> score;
    bool lowConfidence = false;
    bool translated = false;
    bool hasBytes = false;
    std::optional<std::string> debugContext;
    // How many message bytes follow; written always, checked when present, so a cut file is a
    // miss rather than a shortened message.
    std::optional<uint64_t> byteCount;

    bool operator==(const TranslationCacheMeta&) const = default;
};

// One entry file: a 4-byte big-endian header length, the compact JSON header, then the message
// bytes when the header says so.
namespace TranslationCacheEntryFile {

// None when the header cannot be written (a score that is not finite, text that is not UTF-8, a
// header of 4 GiB or more).
std::optional<std::string> encode(const TranslationCacheEntry& entry);
// None for anything that is not a complete entry file.
std::optional<TranslationCacheEntry> decode(std::string_view data);

std::optional<std::string> encodeHeader(const TranslationCacheMeta& meta);
std::optional<TranslationCacheMeta> decodeHeader(std::string_view header);

}  // namespace TranslationCacheEntryFile
}  // namespace tolvane
