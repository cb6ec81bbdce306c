#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "extension/pipeline/mime_processing_result.h"

namespace tolvane {

// The JSON record that travels with a decoded message: {"message": summary}, written compactly,
// or {"debug": diagnostics, "message": summary}, pretty-printed. The one channel from a decode to
// the options popup and the details report; the result cache keeps it with each entry.
namespace DecodedMessageContext {

// The "message" object. Every field is optional so a reader can tell a missing key from a value;
// the message decode fills the always-present ones (key, cacheKey, plan, lowConfidence,
// translated, cached, elapsedMs).
struct Summary {
    std::optional<std::string> key;
    std::optional<std::string> cacheKey;
    std::optional<std::string> plan;
    std::optional<bool> lowConfidence;
    std::optional<bool> translated;
    std::optional<bool> cached;
    std::optional<int64_t> elapsedMs;
    std::optional<std::string> language;
    std::optional<double> score;
    std::optional<std::string> sender;
    // A translation that failed for a missing language pack: the language to download.
    std::optional<std::string> missingLanguage;

    bool operator==(const Summary&) const = default;

    // Absent fields are left out, never written as null.
    nlohmann::json toJSON() const;
    // Keys of another type, or numbers out of range, read as absent.
    static Summary fromJSON(const nlohmann::json& message);
};

// The record of a pipeline result with `summary` as its "message": compact without debug info,
// pretty-printed with it. None when the JSON cannot be written.
std::optional<std::string> contextJSON(const MimeProcessingResult& result,
                                       const nlohmann::json& summary);

// The "debug" object of a result that has debug info.
nlohmann::json diagnostics(const MimeProcessingResult& result);

// A cache hit's record: the stored record (an empty object when absent, unreadable or not an
// object) with its "message" replaced by `summary` and everything else kept, written compactly.
std::optional<std::string> replacingSummary(const std::optional<std::string>& stored,
                                            const nlohmann::json& summary);

// The record as a JSON object, or none when it is not JSON or not an object.
std::optional<nlohmann::json> parse(std::string_view record);

// Case names of the engine's enumerations.
const char* caseName(LosslessMime::TextPartInfo::ContentType value);
const char* caseName(LosslessMime::TextPartInfo::TransferEncoding value);
const char* caseName(LosslessMime::TextPartInfo::LineEndingStyle value);

}  // namespace DecodedMessageContext
}  // namespace tolvane
