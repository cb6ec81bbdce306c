#include "extension/pipeline/decoded_message_context.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "extension/pipeline/context_record_reader.h"
#include "platform/foundation/crypto.h"
#include "platform/foundation/enum_table.h"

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
    return std::visit(
        [](const auto& v) -> std::optional<nlohmann::json> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>) {
                if (!std::isfinite(v)) return std::nullopt;
                return nlohmann::json(v);
            } else if constexpr (std::is_same_v<T, Data>) {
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
                return nlohmann::json(v);
            }
        },
        value.storage());
}

void putOptional(nlohmann::json& object, const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
}

}  // namespace

namespace {

constexpr auto contentTypes = makeEnumTable<ContentType>({
    {ContentType::textPlain, "textPlain"},
    {ContentType::textHtml, "textHtml"},
    {ContentType::textOther, "textOther"},
    {ContentType::multipart, "multipart"},
    {ContentType::messageRfc822, "messageRfc822"},
    {ContentType::other, "other"},
});

constexpr auto transferEncodings = makeEnumTable<TransferEncoding>({
    {TransferEncoding::sevenBit, "sevenBit"},
    {TransferEncoding::eightBit, "eightBit"},
    {TransferEncoding::binary, "binary"},
    {TransferEncoding::quotedPrintable, "quotedPrintable"},
    {TransferEncoding::base64, "base64"},
    {TransferEncoding::unknown, "unknown"},
});

constexpr auto lineEndingStyles = makeEnumTable<LineEndingStyle>({
    {LineEndingStyle::crlf, "crlf"},
    {LineEndingStyle::lf, "lf"},
    {LineEndingStyle::mixed, "mixed"},
});

// Every field of the summary with its key, once, so that writing and reading cannot drift apart.
// How a field is read follows its type: the one count (elapsedMs) is never negative and the one
// fraction (score) lies in [0, 1].
template <typename SummaryType, typename Visit>
void forEachField(SummaryType& summary, Visit&& visit) {
    visit("key", summary.key);
    visit("cacheKey", summary.cacheKey);
    visit("plan", summary.plan);
    visit("lowConfidence", summary.lowConfidence);
    visit("translated", summary.translated);
    visit("cached", summary.cached);
    visit("elapsedMs", summary.elapsedMs);
    visit("language", summary.language);
    visit("score", summary.score);
    visit("sender", summary.sender);
    visit("missingLanguage", summary.missingLanguage);
}

template <typename T>
void writeField(nlohmann::json& object, const char* key, const std::optional<T>& value) {
    if (!value) return;
    if constexpr (std::is_same_v<T, double>) {
        if (!std::isfinite(*value)) return;
    }
    object[key] = *value;
}

void readField(const nlohmann::json& object, const char* key, std::optional<std::string>& field) {
    field = ContextRecordReader::text(object, key);
}
void readField(const nlohmann::json& object, const char* key, std::optional<bool>& field) {
    field = ContextRecordReader::flag(object, key);
}
void readField(const nlohmann::json& object, const char* key, std::optional<int64_t>& field) {
    field = ContextRecordReader::integer(object, key, 0);
}
void readField(const nlohmann::json& object, const char* key, std::optional<double>& field) {
    field = ContextRecordReader::number(object, key, 0.0, 1.0);
}

}  // namespace

const char* caseName(ContentType value) {
    return contentTypes.textOr(value, "other");
}

const char* caseName(TransferEncoding value) {
    return transferEncodings.textOr(value, "unknown");
}

const char* caseName(LineEndingStyle value) {
    return lineEndingStyles.textOr(value, "mixed");
}

nlohmann::json Summary::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    forEachField(*this,
                 [&](const char* key, const auto& field) { writeField(object, key, field); });
    return object;
}

Summary Summary::fromJSON(const nlohmann::json& message) {
    Summary summary;
    forEachField(summary, [&](const char* key, auto& field) { readField(message, key, field); });
    return summary;
}

nlohmann::json diagnostics(const MimeProcessingResult& result) {
    nlohmann::json debug = nlohmann::json::object();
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
    debug["spliceCount"] = info.spliceCount;
    nlohmann::json splices = nlohmann::json::array();
    for (const LosslessMime::DebugInfo::SpliceSummary& splice : info.splices) {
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

std::optional<std::string> contextJSON(const MimeProcessingResult& result,
                                       const nlohmann::json& summary) {
    if (!result.debugInfo()) return write({{"message", summary}}, false);
    return write({{"debug", diagnostics(result)}, {"message", summary}}, true);
}

std::optional<nlohmann::json> parse(std::string_view record) {
    nlohmann::json parsed = nlohmann::json::parse(record, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<std::string> replacingSummary(const std::optional<std::string>& stored,
                                            const nlohmann::json& summary) {
    nlohmann::json record = nlohmann::json::object();
    if (stored) {
        if (std::optional<nlohmann::json> parsed = parse(*stored)) record = std::move(*parsed);
    }
    record["message"] = summary;
    return write(record, false);
}

}  // namespace DecodedMessageContext
}  // namespace tolvane
