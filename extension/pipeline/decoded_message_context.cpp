/*
 * Turns a pipeline result into the JSON context record, with the run's diagnostics under "debug"
 * and the summary under "message", and reads such records back. contextJSON writes a new record,
 * replacingSummary swaps the summary of a stored one, and parse is the gate through which stored
 * text becomes JSON. Summary converts its fields to and from the "message" object on its own. The
 * functions share no state, and values that are absent are mostly left out as keys, so a reader
 * has to treat a missing key as normal.
 */
#include "extension/pipeline/decoded_message_context.h"

#include <cmath>
#include <limits>

#include "extension/pipeline/context_record_reader.h"
#include "platform/foundation/crypto.h"

namespace tolvane {
namespace DecodedMessageContext {

namespace {

using ContentType = LosslessMime::TextPartInfo::ContentType;
using TransferEncoding = LosslessMime::TextPartInfo::TransferEncoding;
using LineEndingStyle = LosslessMime::TextPartInfo::LineEndingStyle;

// Text that is not valid UTF-8 is written with U+FFFD in its place rather than failing the
// record; a dump can then fail only for want of memory.
std::optional<std::string> write(const nlohmann::json& value, bool pretty) {
    try {
        return value.dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Language-debug values keep their kinds. A number that is not finite has no JSON form and is
// left out (never written as null).
std::optional<nlohmann::json> jsonValue(const PropertyValue& value) {
    // Picks the conversion by the kind held at run time and calls itself for the items of arrays
    // and dictionaries, so nesting of any depth keeps its shape.
    return std::visit(
        [](const auto& v) -> std::optional<nlohmann::json> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>) {
                // None here makes the enclosing container drop the item. In an array the later
                // items move up: [0.5, NaN, 0.7] is written as [0.5, 0.7], so positions need not
                // match the source.
                if (!std::isfinite(v)) return std::nullopt;
                return nlohmann::json(v);
            } else if constexpr (std::is_same_v<T, Data>) {
                // JSON has no byte type, so bytes become a Base64 string. Nothing in the record
                // marks it as such; a reader sees an ordinary string.
                return nlohmann::json(Base64::encode(
                    std::string_view(reinterpret_cast<const char*>(v.data()), v.size())));
            } else if constexpr (std::is_same_v<T, PropertyValue::Array>) {
                nlohmann::json array = nlohmann::json::array();
                for (const PropertyValue& item : v) {
                    if (auto converted = jsonValue(item)) array.push_back(std::move(*converted));
                }
                return array;
            } else if constexpr (std::is_same_v<T, PropertyValue::Dictionary>) {
                nlohmann::json object = nlohmann::json::object();
                for (const auto& [key, item] : v) {
                    if (auto converted = jsonValue(item)) object[key] = std::move(*converted);
                }
                return object;
            } else {
                // The remaining kinds go through the JSON library's own conversion, so a kind
                // added to PropertyValue needs either such a conversion or a branch above.
                return nlohmann::json(v);
            }
        },
        value.storage());
}

// An unset value leaves the key out altogether, which keeps it distinct from an empty string,
// written as "".
void putOptional(nlohmann::json& object, const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
}

}  // namespace

// The names are part of the record's format, so renaming an enumerator should not change its
// string. The switch has no default, which lets a compiler warn about an enumerator that was not
// handled; a value outside the listed ones falls through to the last return. The overloads below
// work the same way.
const char* caseName(ContentType value) {
    switch (value) {
        case ContentType::textPlain:
            return "textPlain";
        case ContentType::textHtml:
            return "textHtml";
        case ContentType::textOther:
            return "textOther";
        case ContentType::multipart:
            return "multipart";
        case ContentType::messageRfc822:
            return "messageRfc822";
        case ContentType::other:
            break;
    }
    return "other";
}

const char* caseName(TransferEncoding value) {
    switch (value) {
        case TransferEncoding::sevenBit:
            return "sevenBit";
        case TransferEncoding::eightBit:
            return "eightBit";
        case TransferEncoding::binary:
            return "binary";
        case TransferEncoding::quotedPrintable:
            return "quotedPrintable";
        case TransferEncoding::base64:
            return "base64";
        case TransferEncoding::unknown:
            break;
    }
    return "unknown";
}

const char* caseName(LineEndingStyle value) {
    switch (value) {
        case LineEndingStyle::crlf:
            return "crlf";
        case LineEndingStyle::lf:
            return "lf";
        case LineEndingStyle::mixed:
            break;
    }
    return "mixed";
}

// Writes only the fields that are set, so a summary with nothing set gives {}. A false flag or a
// zero is still written, because the tests ask whether the optional holds a value, not what the
// value is.
nlohmann::json Summary::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    putOptional(object, "key", key);
    putOptional(object, "cacheKey", cacheKey);
    putOptional(object, "plan", plan);
    if (lowConfidence) object["lowConfidence"] = *lowConfidence;
    if (translated) object["translated"] = *translated;
    if (cached) object["cached"] = *cached;
    if (elapsedMs) object["elapsedMs"] = *elapsedMs;
    putOptional(object, "language", language);
    // The JSON library would dump a NaN or infinite score as null, so such a score is left out.
    if (score && std::isfinite(*score)) object["score"] = *score;
    putOptional(object, "sender", sender);
    putOptional(object, "missingLanguage", missingLanguage);
    return object;
}

// Reads each field by itself: one of the wrong type or out of range comes back unset and the
// others survive. A message that is not an object gives a summary with nothing set. The keys must
// match those in toJSON.
Summary Summary::fromJSON(const nlohmann::json& message) {
    namespace read = ContextRecordReader;
    Summary summary;
    summary.key = read::text(message, "key");
    summary.cacheKey = read::text(message, "cacheKey");
    summary.plan = read::text(message, "plan");
    summary.lowConfidence = read::flag(message, "lowConfidence");
    summary.translated = read::flag(message, "translated");
    summary.cached = read::flag(message, "cached");
    // Only the lower bound is given, so -1 is refused and any larger whole number that fits 64
    // bits is accepted.
    summary.elapsedMs = read::integer(message, "elapsedMs", 0);
    summary.language = read::text(message, "language");
    // Accepts 0 to 1 with both ends included; 1.2 reads as unset. toJSON does not check this
    // range, so such a score would be written but not read back.
    summary.score = read::number(message, "score", 0.0, 1.0);
    summary.sender = read::text(message, "sender");
    summary.missingLanguage = read::text(message, "missingLanguage");
    return summary;
}

nlohmann::json diagnostics(const MimeProcessingResult& result) {
    nlohmann::json debug = nlohmann::json::object();
    // Without debug information the result is {}, and even the detected language is left out. The
    // return also guards the dereference on the next line.
    if (!result.debugInfo()) return debug;
    const LosslessMime::DebugInfo& info = result.debugInfo()->debugInfo;
    debug["inputBytes"] = info.inputBytes;
    debug["outputBytes"] = info.outputBytes;
    debug["deltaBytes"] = info.deltaBytes;
    debug["transformEnabled"] = info.transformEnabled;
    debug["transformAttempted"] = info.transformAttempted;
    debug["transformApplied"] = info.transformApplied;
    debug["decisionReason"] = info.decisionReason;
    putOptional(debug, "detectedLanguage", result.detectedLanguage());
    if (result.detectedLanguageScore() && std::isfinite(*result.detectedLanguageScore()))
        debug["detectedLanguageScore"] = *result.detectedLanguageScore();
    putOptional(debug, "detectedLanguageSource", result.detectedLanguageSource());
    putOptional(debug, "detectedLanguageError", result.detectedLanguageError());
    if (result.languageDebugInfo()) {
        if (auto language = jsonValue(PropertyValue(*result.languageDebugInfo())))
            debug["languageDebug"] = std::move(*language);
    }
    debug["textPartCount"] = info.textPartCount;
    debug["htmlCount"] = info.htmlCount;
    debug["plainCount"] = info.plainCount;
    debug["otherTextCount"] = info.otherTextCount;
    debug["rootContentType"] = caseName(info.rootContentType);
    putOptional(debug, "rootContentSubtype", info.rootContentSubtype);
    putOptional(debug, "rootBoundary", info.rootBoundary);
    debug["rootTransferEncoding"] = caseName(info.rootTransferEncoding);
    debug["rootChildrenCount"] = info.rootChildrenCount;
    debug["rootBoundaryLineMatchCount"] = info.rootBoundaryLineMatchCount;
    // The largest 64-bit value is written as -1, and other indexes unchanged: 9223372036854775807
    // becomes -1, while 2 stays 2.
    debug["chosenPartIndex"] = info.chosenPartIndex == std::numeric_limits<int64_t>::max()
                                   ? int64_t{-1}
                                   : info.chosenPartIndex;
    debug["chosenContentType"] = caseName(info.chosenContentType);
    putOptional(debug, "chosenCharset", info.chosenCharset);
    putOptional(debug, "chosenCharsetOriginal", info.chosenCharsetOriginal);
    debug["chosenTransferEncoding"] = caseName(info.chosenTransferEncoding);
    debug["chosenTransferEncodingOriginal"] = caseName(info.chosenTransferEncodingOriginal);
    debug["chosenEncodedBodyOffset"] = info.chosenEncodedBodyOffset;
    debug["chosenEncodedBodyLength"] = info.chosenEncodedBodyLength;
    debug["chosenLineEndingStyle"] = caseName(info.chosenLineEndingStyle);
    debug["chosenHeaderBodySeparatorLength"] = info.chosenHeaderBodySeparatorLength;
    debug["chosenHeaderSpanLength"] = info.chosenHeaderSpanLength;
    debug["chosenBodySpanLength"] = info.chosenBodySpanLength;
    debug["visibleSpanCount"] = info.visibleSpanCount;
    debug["bytesInSpansTotal"] = info.bytesInSpansTotal;
    debug["maxSpanLen"] = info.maxSpanLen;
    debug["minSpanLen"] = info.minSpanLen;
    debug["replacementBytesTotal"] = info.replacementBytesTotal;
    debug["replacementEncodedBodyLength"] = info.replacementEncodedBodyLength;
    debug["replacementEncodedMaxLineLen"] = info.replacementEncodedMaxLineLen;
    debug["replacementEncodedLineEndingStyle"] = caseName(info.replacementEncodedLineEndingStyle);
    // Comes from its own field, not from the length of the array built below.
    debug["spliceCount"] = info.spliceCount;
    nlohmann::json splices = nlohmann::json::array();
    for (const LosslessMime::DebugInfo::SpliceSummary& splice : info.splices) {
        // The nested braces make one object with three keys, since each inner pair starts with a
        // string. With no splices the array is written as [] and the key is still present.
        splices.push_back({{"offset", splice.offset},
                           {"oldLength", splice.oldLength},
                           {"newLength", splice.newLength}});
    }
    debug["splices"] = std::move(splices);
    debug["headerRewritten"] = info.headerRewritten;
    debug["lastErrorCode"] = info.lastErrorCode;
    debug["lastErrorMessage"] = info.lastErrorMessage;
    return debug;
}

// Gives none only when the record cannot be written out.
std::optional<std::string> contextJSON(const MimeProcessingResult& result,
                                       const nlohmann::json& summary) {
    // Without debug information the "debug" key is absent, not empty, and the record is a single
    // line; the fuller record below is indented.
    if (!result.debugInfo()) return write({{"message", summary}}, false);
    return write({{"debug", diagnostics(result)}, {"message", summary}}, true);
}

std::optional<nlohmann::json> parse(std::string_view record) {
    // The null is for an unused parser callback, and the false turns exceptions off, so malformed
    // text gives a discarded value to test for. Valid JSON that is not an object, such as [1], is
    // refused as well.
    nlohmann::json parsed = nlohmann::json::parse(record, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

// Keeps the other top-level entries of the stored record, such as "debug", and replaces "message"
// as a whole without merging old fields into it. When nothing is stored, or it does not parse to
// an object, the new record holds the summary alone.
std::optional<std::string> replacingSummary(const std::optional<std::string>& stored,
                                            const nlohmann::json& summary) {
    nlohmann::json record = nlohmann::json::object();
    if (stored) {
        if (std::optional<nlohmann::json> parsed = parse(*stored)) record = std::move(*parsed);
    }
    record["message"] = summary;
    // Written on one line even when the stored record was indented, so the text can differ beyond
    // the summary.
    return write(record, false);
}

}  // namespace DecodedMessageContext
}  // namespace tolvane
