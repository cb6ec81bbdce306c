#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.h"

struct lm_doc;

namespace tolvane {

// One parsed message: the engine's document over the message bytes, which the object either owns
// (an immutable copy) or reads where the caller keeps them (`initInPlace`). Reads degrade to their
// neutral result (0, false, none) when the engine reports a failure or the index is outside the
// text parts; changes and serializing return the engine's error (its `LM_ERR_` code and message) as
// a `Status`. Used by one thread at a time.
class LosslessMime {
  public:
    struct TextPartInfo {
        enum class ContentType { textPlain, textHtml, textOther, multipart, messageRfc822, other };
        enum class TransferEncoding {
            sevenBit,
            eightBit,
            binary,
            quotedPrintable,
            base64,
            unknown
        };
        enum class LineEndingStyle { crlf, lf, mixed };

        static ContentType contentTypeFromCode(std::int32_t code);
        static TransferEncoding transferEncodingFromCode(std::int32_t code);
        static LineEndingStyle lineEndingStyleFromCode(std::int32_t code);

        std::int64_t index = 0;
        ContentType contentType = ContentType::other;
        TransferEncoding transferEncoding = TransferEncoding::unknown;
        std::optional<std::string> charset;
        std::int64_t encodedBodyOffset = 0;
        std::int64_t encodedBodyLength = 0;
        LineEndingStyle lineEndingStyle = LineEndingStyle::mixed;
        // Content-Type's format=flowed, and delsp=yes with it (RFC 3676): how readers join the
        // part's lines.
        bool formatFlowed = false;
        bool delSp = false;

        bool operator==(const TextPartInfo&) const = default;
    };

    // The engine's diagnostics record; an aggregate, so it is built field by field in order.
    struct DebugInfo {
        struct SpliceSummary {
            std::int64_t offset = 0;
            std::int64_t oldLength = 0;
            std::int64_t newLength = 0;
            bool operator==(const SpliceSummary&) const = default;
        };
        using ContentType = TextPartInfo::ContentType;
        using TransferEncoding = TextPartInfo::TransferEncoding;
        using LineEndingStyle = TextPartInfo::LineEndingStyle;

        std::int64_t inputBytes = 0;
        std::int64_t outputBytes = 0;
        std::int64_t deltaBytes = 0;
        bool transformEnabled = false;
        bool transformAttempted = false;
        bool transformApplied = false;
        std::string decisionReason;
        std::int64_t textPartCount = 0;
        std::int64_t htmlCount = 0;
        std::int64_t plainCount = 0;
        std::int64_t otherTextCount = 0;
        std::int64_t chosenPartIndex = -1;
        ContentType rootContentType = ContentType::textPlain;
        std::optional<std::string> rootContentSubtype;
        std::optional<std::string> rootBoundary;
        TransferEncoding rootTransferEncoding = TransferEncoding::sevenBit;
        std::int64_t rootChildrenCount = 0;
        std::int64_t rootBoundaryLineMatchCount = 0;
        ContentType chosenContentType = ContentType::textPlain;
        std::optional<std::string> chosenCharset;
        std::optional<std::string> chosenCharsetOriginal;
        TransferEncoding chosenTransferEncoding = TransferEncoding::sevenBit;
        TransferEncoding chosenTransferEncodingOriginal = TransferEncoding::sevenBit;
        std::int64_t chosenEncodedBodyOffset = 0;
        std::int64_t chosenEncodedBodyLength = 0;
        LineEndingStyle chosenLineEndingStyle = LineEndingStyle::crlf;
        std::int64_t chosenHeaderBodySeparatorLength = 0;
        std::int64_t chosenHeaderSpanLength = 0;
        std::int64_t chosenBodySpanLength = 0;
        std::int64_t visibleSpanCount = 0;
        std::int64_t bytesInSpansTotal = 0;
        std::int64_t maxSpanLen = 0;
        std::int64_t minSpanLen = 0;
        std::int64_t replacementBytesTotal = 0;
        std::int64_t replacementEncodedBodyLength = 0;
        std::int64_t replacementEncodedMaxLineLen = 0;
        LineEndingStyle replacementEncodedLineEndingStyle = LineEndingStyle::crlf;
        std::int64_t spliceCount = 0;
        std::vector<SpliceSummary> splices;
        bool headerRewritten = false;
        std::int32_t lastErrorCode = 0;
        std::string lastErrorMessage;

        bool operator==(const DebugInfo&) const = default;
    };

    struct PreferredText {
        std::string text;
        bool isHtml = false;
    };

    // The serialized message: the engine's buffer, taken over without a copy.
    class Bytes {
      public:
        Bytes(std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
        const std::uint8_t* data() const { return data_.get(); }
        std::size_t size() const { return size_; }
        std::span<const std::uint8_t> span() const { return {data_.get(), size_}; }
        std::string_view view() const {
            return {reinterpret_cast<const char*>(data_.get()), size_};
        }

      private:
        struct Release {
            void operator()(std::uint8_t* bytes) const;
        };
        std::unique_ptr<std::uint8_t, Release> data_;
        std::size_t size_;
    };

    using Transform = std::function<std::string(const std::string&)>;

    // Copies and parses the message; none for empty bytes or when the engine cannot parse them.
    static std::shared_ptr<LosslessMime> init(std::span<const std::uint8_t> data);
    static std::shared_ptr<LosslessMime> init(std::string_view data);
    // Parses the message where it lies, without a copy. The caller keeps the bytes alive and
    // unchanged for as long as the object (and any copy of the pointer) lives: for a parse that
    // does not outlive the call that holds the bytes.
    static std::shared_ptr<LosslessMime> initInPlace(std::string_view data);

    ~LosslessMime();
    LosslessMime(const LosslessMime&) = delete;
    LosslessMime& operator=(const LosslessMime&) = delete;

    std::int64_t textPartCount() const;
    bool isSignedOrEncrypted() const;
    // Also true when a text part carries an inline PGP block.
    bool looksSignedOrEncrypted();
    // Whether readers that take only strict delimiter lines see the tree the engine read.
    bool delimiterLinesAreStrict() const;
    std::optional<std::int64_t> preferredRenderableTextPartIndex(bool preferHtml) const;
    std::optional<TextPartInfo> textPartInfo(std::int64_t index) const;
    std::optional<std::string> textPartUTF8(std::int64_t index);
    // Replaces the part's text; the output shows it, reading the part still gives the input text.
    Status setTextPartUTF8(std::int64_t index, const std::string& text, bool preserveHeaders,
                           bool allowCharsetUpgrade);
    Status decodeAllTextParts();
    Status transformVisibleText(Transform transform);
    Result<Bytes> serialize();
    std::optional<DebugInfo> debugInfo() const;
    // The HTML part the client renders, else the plain one, with whether it is HTML.
    std::optional<PreferredText> preferredText();

  private:
    explicit LosslessMime(std::vector<std::uint8_t> owned);
    explicit LosslessMime(std::span<const std::uint8_t> borrowed);
    bool validIndex(std::int64_t index) const;

    lm_doc* doc_ = nullptr;
    const std::vector<std::uint8_t> ownedData_;  // empty for a parse in place
};

}  // namespace tolvane
