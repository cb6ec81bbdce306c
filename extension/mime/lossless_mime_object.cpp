/*
 * Puts a C++ object around the C engine's document: engine codes become enums, engine buffers
 * become strings or an owning `Bytes`, and `lm_error` becomes a `Status`. A message enters through
 * `init` or `initInPlace`; both parse in the constructor and hand out an object only when that
 * produced a document. Callers then pick a text part by index, read or replace its text, or run a
 * function over the visible text, and take the result from `serialize`. These steps share the one
 * `doc_`, so the message bytes under it must outlive it.
 */
#include "extension/mime/lossless_mime_object.h"

#include <cstdlib>
#include <cstring>

#include "extension/mime/lossless_mime.h"
#include "extension/mime/mime_document.h"
#include "extension/mime/utf8_repair.h"

namespace tolvane {

// Carries the caller's function through the engine's untyped callback context for one call.
class TransformContext {
  public:
    explicit TransformContext(LosslessMime::Transform transform)
        : transform(std::move(transform)) {}
    LosslessMime::Transform transform;
};

namespace {

// The engine calls this once per visible run; the replacement goes back in a malloc'ed buffer
// (never null, also when empty). A throwing transform counts as a failed span.
int bridgeCallback(const uint8_t* span, size_t spanLength, uint8_t** replacement,
                   size_t* replacementLength, void* context) {
    // Refused before anything is written to the outputs. A null span fails even with length 0.
    if (span == nullptr || replacement == nullptr || replacementLength == nullptr ||
        context == nullptr)
        return -1;
    // The raw pointer comes from `transformVisibleText`, whose local owner keeps the context alive
    // until the engine call returns.
    auto* transformContext = static_cast<TransformContext*>(context);
    // No C++ exception may unwind through the engine's C frames, so the catch-all also covers a
    // failed allocation while the strings are built.
    try {
        const std::string result = transformContext->transform(repairUtf8(span, spanLength));
        // `malloc(0)` may return null, which the next line would take for lack of memory. An empty
        // result therefore asks for 1 byte and is reported with length 0; a result of 5 bytes asks
        // for 5.
        auto* buffer = static_cast<uint8_t*>(std::malloc(result.empty() ? 1 : result.size()));
        if (buffer == nullptr) return -1;
        if (!result.empty()) std::memcpy(buffer, result.data(), result.size());
        *replacement = buffer;
        *replacementLength = result.size();
        return 0;
    } catch (...) {
        return -1;
    }
}

// The record's character arrays are NUL-terminated; strnlen keeps a read inside the array anyway.
template <std::size_t N>
std::string fixedText(const char (&text)[N]) {
    return std::string(text, strnlen(text, N));
}

// The engine's error as a status; a failure that left no code of its own is `fallbackCode`.
Status engineFailure(const lm_error& err, std::int32_t fallbackCode, const char* fallbackMessage) {
    // Callers zero `err` before the engine call, so code 0 after a failure means that the engine
    // recorded nothing. Without the fallback, the error status would carry code 0 and an empty
    // message.
    if (err.code == 0) return Status::error(fallbackCode, fallbackMessage);
    return Status::error(err.code, fixedText(err.message));
}

// An array that starts with NUL means "no value". An absent value and an empty one look the same
// here.
template <std::size_t N>
std::optional<std::string> optionalText(const char (&text)[N]) {
    if (text[0] == '\0') return std::nullopt;
    return fixedText(text);
}

}  // namespace

// The numbers must match the engine's own codes, whatever the order of the C++ enum. A code
// without a case, such as 5 or -1, becomes `other` instead of failing.
LosslessMime::TextPartInfo::ContentType LosslessMime::TextPartInfo::contentTypeFromCode(
    std::int32_t code) {
    switch (code) {
        case 0:
            return ContentType::textPlain;
        case 1:
            return ContentType::textHtml;
        case 2:
            return ContentType::textOther;
        case 3:
            return ContentType::multipart;
        case 4:
            return ContentType::messageRfc822;
        default:
            return ContentType::other;
    }
}

// An unlisted code becomes `unknown`, so a new engine code needs its own case here before callers
// can tell it apart.
LosslessMime::TextPartInfo::TransferEncoding LosslessMime::TextPartInfo::transferEncodingFromCode(
    std::int32_t code) {
    switch (code) {
        case 0:
            return TransferEncoding::sevenBit;
        case 1:
            return TransferEncoding::eightBit;
        case 2:
            return TransferEncoding::binary;
        case 3:
            return TransferEncoding::quotedPrintable;
        case 4:
            return TransferEncoding::base64;
        default:
            return TransferEncoding::unknown;
    }
}

// Code 2 and any unlisted code both end as `mixed`, the value that promises no uniform line
// ending.
LosslessMime::TextPartInfo::LineEndingStyle LosslessMime::TextPartInfo::lineEndingStyleFromCode(
    std::int32_t code) {
    switch (code) {
        case 0:
            return LineEndingStyle::crlf;
        case 1:
            return LineEndingStyle::lf;
        default:
            return LineEndingStyle::mixed;
    }
}

// The buffer was allocated by the engine, so it goes back through the engine's own release
// function; the default `delete` of `unique_ptr` would not match that allocation.
void LosslessMime::Bytes::Release::operator()(std::uint8_t* bytes) const {
    lm_free_bytes(bytes);
}

std::shared_ptr<LosslessMime> LosslessMime::init(std::span<const std::uint8_t> data) {
    if (data.empty()) return nullptr;
    // The constructors are private, so `std::make_shared` cannot reach them. The vector argument
    // selects the owning constructor, and the caller's bytes may go away once this returns.
    std::shared_ptr<LosslessMime> object(
        new LosslessMime(std::vector<std::uint8_t>(data.begin(), data.end())));
    // A constructor cannot return a failure; a null `doc_` is how it reports a failed parse.
    if (object->doc_ == nullptr) return nullptr;
    return object;
}

std::shared_ptr<LosslessMime> LosslessMime::init(std::string_view data) {
    return init(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()),
                                              data.size()));
}

std::shared_ptr<LosslessMime> LosslessMime::initInPlace(std::string_view data) {
    if (data.empty()) return nullptr;
    // Passing a span instead of a vector selects the borrowing constructor, which leaves
    // `ownedData_` empty.
    std::shared_ptr<LosslessMime> object(new LosslessMime(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(data.data()), data.size())));
    if (object->doc_ == nullptr) return nullptr;
    return object;
}

// The parse belongs in the body, not in the initializer list: `doc_` is declared before
// `ownedData_`, so its initializer would run while the vector does not exist yet.
LosslessMime::LosslessMime(std::vector<std::uint8_t> owned) : ownedData_(std::move(owned)) {
    // The parse error is dropped; callers of `init` learn of a failure only by the null pointer.
    lm_error err{};
    // Reads the member, since `owned` has already been moved from.
    doc_ = lm_parse(ownedData_.data(), ownedData_.size(), &err);
}

LosslessMime::LosslessMime(std::span<const std::uint8_t> borrowed) {
    lm_error err{};
    doc_ = lm_parse(borrowed.data(), borrowed.size(), &err);
}

LosslessMime::~LosslessMime() {
    // Runs before the members are destroyed, so the document is released while `ownedData_` still
    // holds its bytes.
    lm_free(doc_);
}

bool LosslessMime::validIndex(std::int64_t index) const {
    // The null check comes first because `textPartCount` passes `doc_` straight to the engine.
    // With three parts, 0 to 2 pass while -1 and 3 fail; the signed test matters because callers
    // then cast to `size_t`, where -1 would turn into a huge index.
    return doc_ != nullptr && index >= 0 && index < textPartCount();
}

std::int64_t LosslessMime::textPartCount() const {
    return static_cast<std::int64_t>(lm_text_part_count(doc_));
}

bool LosslessMime::isSignedOrEncrypted() const {
    return lm_is_signed_or_encrypted(doc_);
}

bool LosslessMime::delimiterLinesAreStrict() const {
    // The full qualification is needed: inside the class the bare name finds this member, which
    // takes no document.
    return tolvane::mime::delimiterLinesAreStrict(doc_);
}

bool LosslessMime::looksSignedOrEncrypted() {
    // The structural answer comes first, as it spares decoding the text parts.
    if (isSignedOrEncrypted()) return true;
    static constexpr std::string_view markers[] = {"-----BEGIN PGP SIGNED MESSAGE-----",
                                                   "-----BEGIN PGP MESSAGE-----"};
    for (std::int64_t i = 0; i < textPartCount(); ++i) {
        const std::optional<std::string> text = textPartUTF8(i);
        // A part that gives no text is passed over and the search goes on with the next.
        if (!text) continue;
        for (std::string_view marker : markers) {
            // Matches anywhere in the text, so a block quoted in a reply counts too.
            if (text->find(marker) != std::string::npos) return true;
        }
    }
    return false;
}

std::optional<std::int64_t> LosslessMime::preferredRenderableTextPartIndex(bool preferHtml) const {
    if (doc_ == nullptr) return std::nullopt;
    // Must stay signed: a negative result means that no part was found, and an unsigned type would
    // turn it into a large index.
    const ssize_t index = lm_preferred_renderable_text_part_index(doc_, preferHtml);
    if (index < 0) return std::nullopt;
    return static_cast<std::int64_t>(index);
}

std::optional<LosslessMime::TextPartInfo> LosslessMime::textPartInfo(std::int64_t index) const {
    if (!validIndex(index)) return std::nullopt;
    lm_text_part_info_t info{};
    if (lm_text_part_info(doc_, static_cast<size_t>(index), &info) != 0) return std::nullopt;
    TextPartInfo result;
    result.index = static_cast<std::int64_t>(info.index);
    result.contentType = TextPartInfo::contentTypeFromCode(info.contentType);
    result.transferEncoding = TextPartInfo::transferEncodingFromCode(info.transferEncoding);
    // A null charset leaves the field unset, while an empty but non-null one is kept as an empty
    // string. The copy lets the record outlive the document.
    if (info.charset != nullptr) result.charset = std::string(info.charset);
    result.encodedBodyOffset = static_cast<std::int64_t>(info.encodedBodyOffset);
    result.encodedBodyLength = static_cast<std::int64_t>(info.encodedBodyLength);
    result.lineEndingStyle = TextPartInfo::lineEndingStyleFromCode(info.lineEndingStyle);
    result.formatFlowed = info.formatFlowed;
    result.delSp = info.delSp;
    return result;
}

// The engine decodes into a buffer that this method must release on each path after success. The
// returned string is a separate, repaired copy.
std::optional<std::string> LosslessMime::textPartUTF8(std::int64_t index) {
    if (!validIndex(index)) return std::nullopt;
    uint8_t* bytes = nullptr;
    size_t length = 0;
    if (lm_text_part_get_utf8(doc_, static_cast<size_t>(index), &bytes, &length) != 0)
        return std::nullopt;
    // Text that skipped bytes its charset does not have is not the part's own: the part is
    // neither read for translation nor written over, and stays as it arrived.
    if (doc_->textParts[index].unfaithful) {
        lm_free_bytes(bytes);
        return std::nullopt;
    }
    std::string text = repairUtf8(bytes, length);
    lm_free_bytes(bytes);
    return text;
}

Status LosslessMime::setTextPartUTF8(std::int64_t index, const std::string& text,
                                     bool preserveHeaders, bool allowCharsetUpgrade) {
    if (!validIndex(index)) return Status::error(LM_ERR_INVALID_INPUT, "no text part at the index");
    // The text is decoded only to learn whether the part can be read, then discarded. This keeps
    // the rule of `textPartUTF8` that an unfaithfully read part is not written over.
    if (!textPartUTF8(index))
        return Status::error(LM_ERR_DECODE_FAILED, "the part's text cannot be read faithfully");
    // Filled by position, and both fields take a bool, so swapping them would still compile.
    lm_set_opts opts{preserveHeaders, allowCharsetUpgrade};
    lm_error err{};
    // An empty text goes in as an empty NUL-terminated string (c_str() is one), length 0.
    if (lm_text_part_set_utf8(doc_, static_cast<size_t>(index),
                              reinterpret_cast<const uint8_t*>(text.c_str()), text.size(), &opts,
                              &err) == 0)
        return Status();
    return engineFailure(err, LM_ERR_ENCODE_FAILED, "the text could not be set");
}

// Hands back only success or an error; the text itself is fetched part by part with
// `textPartUTF8`.
Status LosslessMime::decodeAllTextParts() {
    if (doc_ == nullptr) return Status::error(LM_ERR_INVALID_INPUT, "no document");
    lm_error err{};
    if (lm_decode_all_text_parts(doc_, &err) == 0) return Status();
    return engineFailure(err, LM_ERR_DECODE_FAILED, "the text parts could not be decoded");
}

Status LosslessMime::transformVisibleText(Transform transform) {
    if (doc_ == nullptr) return Status::error(LM_ERR_INVALID_INPUT, "no document");
    // Owned by this frame, so the engine may use the pointer only until
    // `lm_transform_visible_text` returns.
    auto context = std::make_shared<TransformContext>(std::move(transform));
    lm_error err{};
    if (lm_transform_visible_text(doc_, bridgeCallback, context.get(), &err) == 0) return Status();
    return engineFailure(err, LM_ERR_STEP_FAILED, "the visible text could not be transformed");
}

Result<LosslessMime::Bytes> LosslessMime::serialize() {
    if (doc_ == nullptr) return Status::error(LM_ERR_INVALID_INPUT, "no document");
    uint8_t* bytes = nullptr;
    size_t length = 0;
    // The engine reports no more than failure here (overlapping splices, no memory).
    if (lm_serialize(doc_, &bytes, &length) != 0 || bytes == nullptr)
        return Status::error(LM_ERR_STEP_FAILED, "the message could not be serialized");
    // Ownership passes to `Bytes`, which releases the buffer when it is destroyed; it must not be
    // freed here as well.
    return Bytes(bytes, length);
}

std::optional<LosslessMime::DebugInfo> LosslessMime::debugInfo() const {
    if (doc_ == nullptr) return std::nullopt;
    // Zeroed first. A code left at 0 then reads as `textPlain`, `sevenBit` or `crlf`, so those
    // values alone do not prove that a part was chosen.
    lm_debug_info_t d{};
    if (lm_get_debug_info(doc_, &d) != 0) return std::nullopt;
    using T = TextPartInfo;
    DebugInfo info;
    info.inputBytes = static_cast<std::int64_t>(d.inputBytes);
    info.outputBytes = static_cast<std::int64_t>(d.outputBytes);
    info.deltaBytes = d.deltaBytes;
    info.transformEnabled = d.transformEnabled;
    info.transformAttempted = d.transformAttempted;
    info.transformApplied = d.transformApplied;
    // Kept as a plain string, so no reason is an empty string, unlike the optional texts below.
    info.decisionReason = fixedText(d.decisionReason);
    info.textPartCount = static_cast<std::int64_t>(d.textPartCount);
    info.htmlCount = static_cast<std::int64_t>(d.htmlCount);
    info.plainCount = static_cast<std::int64_t>(d.plainCount);
    info.otherTextCount = static_cast<std::int64_t>(d.otherTextCount);
    info.chosenPartIndex = static_cast<std::int64_t>(d.chosenPartIndex);
    info.rootContentType = T::contentTypeFromCode(d.rootContentType);
    info.rootContentSubtype = optionalText(d.rootContentSubtype);
    info.rootBoundary = optionalText(d.rootBoundary);
    info.rootTransferEncoding = T::transferEncodingFromCode(d.rootTransferEncoding);
    info.rootChildrenCount = static_cast<std::int64_t>(d.rootChildrenCount);
    info.rootBoundaryLineMatchCount = static_cast<std::int64_t>(d.rootBoundaryLineMatchCount);
    info.chosenContentType = T::contentTypeFromCode(d.chosenContentType);
    info.chosenCharset = optionalText(d.chosenCharset);
    info.chosenCharsetOriginal = optionalText(d.chosenCharsetOriginal);
    info.chosenTransferEncoding = T::transferEncodingFromCode(d.chosenTransferEncoding);
    info.chosenTransferEncodingOriginal =
        T::transferEncodingFromCode(d.chosenTransferEncodingOriginal);
    info.chosenEncodedBodyOffset = static_cast<std::int64_t>(d.chosenEncodedBodyOffset);
    info.chosenEncodedBodyLength = static_cast<std::int64_t>(d.chosenEncodedBodyLength);
    info.chosenLineEndingStyle = T::lineEndingStyleFromCode(d.chosenLineEndingStyle);
    info.chosenHeaderBodySeparatorLength =
        static_cast<std::int64_t>(d.chosenHeaderBodySeparatorLength);
    info.chosenHeaderSpanLength = static_cast<std::int64_t>(d.chosenHeaderSpanLength);
    info.chosenBodySpanLength = static_cast<std::int64_t>(d.chosenBodySpanLength);
    info.visibleSpanCount = static_cast<std::int64_t>(d.visibleSpanCount);
    info.bytesInSpansTotal = static_cast<std::int64_t>(d.bytesInSpansTotal);
    info.maxSpanLen = static_cast<std::int64_t>(d.maxSpanLen);
    info.minSpanLen = static_cast<std::int64_t>(d.minSpanLen);
    info.replacementBytesTotal = static_cast<std::int64_t>(d.replacementBytesTotal);
    info.replacementEncodedBodyLength = static_cast<std::int64_t>(d.replacementEncodedBodyLength);
    info.replacementEncodedMaxLineLen = static_cast<std::int64_t>(d.replacementEncodedMaxLineLen);
    info.replacementEncodedLineEndingStyle =
        T::lineEndingStyleFromCode(d.replacementEncodedLineEndingStyle);
    info.spliceCount = static_cast<std::int64_t>(d.spliceCount);
    // `spliceCount` keeps the full number while the list stops at eight: 11 splices give a count
    // of 11 and 8 entries, 3 give 3 and 3. Compare the two to see whether the list was cut.
    const size_t summarized = d.spliceCount < 8 ? d.spliceCount : 8;
    for (size_t i = 0; i < summarized; ++i) {
        // Filled by position: offset, old length, new length. The three share one type, so a wrong
        // order would compile.
        info.splices.push_back({static_cast<std::int64_t>(d.splices[i].offset),
                                static_cast<std::int64_t>(d.splices[i].oldLength),
                                static_cast<std::int64_t>(d.splices[i].newLength)});
    }
    info.headerRewritten = d.headerRewritten;
    info.lastErrorCode = d.lastErrorCode;
    info.lastErrorMessage = fixedText(d.lastErrorMessage);
    return info;
}

std::optional<LosslessMime::PreferredText> LosslessMime::preferredText() {
    std::optional<std::int64_t> index = preferredRenderableTextPartIndex(true);
    // Asked again without the HTML preference only when the first query finds nothing.
    if (!index) index = preferredRenderableTextPartIndex(false);
    if (!index) return std::nullopt;
    const std::optional<TextPartInfo> info = textPartInfo(*index);
    if (!info) return std::nullopt;
    std::optional<std::string> text = textPartUTF8(*index);
    // No other part is tried when the chosen one cannot be read.
    if (!text) return std::nullopt;
    // The flag comes from the part's own type, not from which query found it, because `preferHtml`
    // is only a preference.
    return PreferredText{std::move(*text),
                         info->contentType == TextPartInfo::ContentType::textHtml};
}

}  // namespace tolvane
