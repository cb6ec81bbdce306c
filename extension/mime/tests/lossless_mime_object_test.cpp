// The object through which the extension uses the engine.
#include "extension/mime/lossless_mime_object.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "extension/mime/lossless_mime.h"
#include "extension/mime/tests/mime_test_support.h"

namespace tolvane {
namespace {

using ContentType = LosslessMime::TextPartInfo::ContentType;
using TransferEncoding = LosslessMime::TextPartInfo::TransferEncoding;
using LineEndingStyle = LosslessMime::TextPartInfo::LineEndingStyle;

// Text part 0 is "plain" and text part 1 is "<p>html</p>". The message is 185 bytes long, with the
// header block of the HTML part at 123 and its body at 165; ConvertsTheDebugInfo asserts these
// numbers, so any edit to this text has to be carried over there.
const std::string alternative =
    "Subject: s\r\nContent-Type: multipart/alternative; boundary=B\r\n\r\n"
    "--B\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nplain\r\n"
    "--B\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>html</p>\r\n"
    "--B--\r\n";

TEST(LosslessMime, EmptyBytesGiveNoObject) {
    EXPECT_EQ(LosslessMime::init(std::string_view()), nullptr);
    // A single byte with no header and no blank line is already enough for an object; only empty
    // input is refused.
    EXPECT_NE(LosslessMime::init(std::string_view("x")), nullptr);
}

TEST(LosslessMime, OwnsItsCopyOfTheMessage) {
    std::string message = alternative;
    const auto mime = LosslessMime::init(message);
    ASSERT_NE(mime, nullptr);
    // The source is overwritten, then emptied and its storage given back. An object that merely
    // pointed into the caller's string would now serialize X bytes or read released memory.
    message.assign(message.size(), 'X');
    message.clear();
    message.shrink_to_fit();
    const auto output = mime->serialize();
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->view(), alternative);
    // Decoding happens after the source is gone, so the text too has to come from the object's own
    // copy.
    EXPECT_EQ(mime->textPartUTF8(0), "plain");
}

TEST(LosslessMime, LooksForInlinePgp) {
    // The leading line break ends an empty header block, so the rest is the body of a plain text
    // message. isSignedOrEncrypted looks only at the MIME structure and finds nothing here, while
    // looksSignedOrEncrypted also finds the marker line in the text.
    const auto inline_ =
        LosslessMime::init(std::string_view("\n-----BEGIN PGP SIGNED MESSAGE-----\nHash: x\n\nhi"));
    ASSERT_NE(inline_, nullptr);
    EXPECT_FALSE(inline_->isSignedOrEncrypted());
    EXPECT_TRUE(inline_->looksSignedOrEncrypted());
    // Here the marker stands in the second part, behind an ordinary one, so a search of the first
    // part alone would miss it.
    const auto armoured = LosslessMime::init(std::string_view(
        "Content-Type: multipart/mixed; boundary=B\n\n--B\n\nhello\n--B\n\n-----BEGIN PGP "
        "MESSAGE-----\nx\n--B--\n"));
    EXPECT_TRUE(armoured->looksSignedOrEncrypted());
    // The marker is matched with its capitals; the same words in lower case are ordinary text.
    const auto lowerCase = LosslessMime::init(std::string_view("\n-----begin pgp message-----"));
    EXPECT_FALSE(lowerCase->looksSignedOrEncrypted());
    // The structure alone is enough for both answers: the part holds just "x" and no marker line.
    const auto structural = LosslessMime::init(
        std::string_view("Content-Type: multipart/signed; boundary=S\n\n--S\n\nx\n--S--\n"));
    EXPECT_TRUE(structural->isSignedOrEncrypted());
    EXPECT_TRUE(structural->looksSignedOrEncrypted());
}

// preferredText asks for HTML first, so the alternative yields its second part. The later cases
// step down through the fallbacks: plain text, then any other text part, then no value.
TEST(LosslessMime, PrefersTheRenderedText) {
    const auto html = LosslessMime::init(alternative)->preferredText();
    ASSERT_TRUE(html.has_value());
    EXPECT_EQ(html->text, "<p>html</p>");
    EXPECT_TRUE(html->isHtml);
    // Without a Content-Type the message counts as text/plain, the MIME default, and so has one
    // text part.
    const auto plain = LosslessMime::init(std::string_view("\nonly plain"))->preferredText();
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->text, "only plain");
    EXPECT_FALSE(plain->isHtml);
    // text/calendar is neither HTML nor plain text, so it is reached through the last fallback,
    // index 0, and isHtml has to stay false.
    const auto calendar =
        LosslessMime::init(std::string_view("Content-Type: text/calendar\n\nBEGIN:VCALENDAR"))
            ->preferredText();
    ASSERT_TRUE(calendar.has_value());
    EXPECT_EQ(calendar->text, "BEGIN:VCALENDAR");
    EXPECT_FALSE(calendar->isHtml);
    // An image is no text part, so there is nothing to choose from and the result is empty rather
    // than an empty text.
    EXPECT_FALSE(
        LosslessMime::init(std::string_view("Content-Type: image/gif\n\nGIF"))->preferredText());
}

TEST(LosslessMime, DescribesTextParts) {
    const auto mime = LosslessMime::init(alternative);
    EXPECT_EQ(mime->textPartCount(), 2);
    // The argument says whether HTML is preferred. Both parts sit in the same alternative, so it
    // alone decides between index 1 and index 0.
    EXPECT_EQ(mime->preferredRenderableTextPartIndex(true), 1);
    EXPECT_EQ(mime->preferredRenderableTextPartIndex(false), 0);
    const auto info = mime->textPartInfo(1);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->index, 1);
    EXPECT_EQ(info->contentType, ContentType::textHtml);
    // The part has no Content-Transfer-Encoding header, and MIME reads that as 7bit.
    EXPECT_EQ(info->transferEncoding, TransferEncoding::sevenBit);
    EXPECT_EQ(info->charset, "utf-8");
    // Offset and length refer to the whole message as it was given, not to the part. The CR LF
    // before the next delimiter line belongs to the delimiter and is therefore not in the range.
    EXPECT_EQ(alternative.substr(static_cast<size_t>(info->encodedBodyOffset),
                                 static_cast<size_t>(info->encodedBodyLength)),
              "<p>html</p>");
    // The body is a single line without a break, and such a body is reported as mixed.
    EXPECT_EQ(info->lineEndingStyle, LineEndingStyle::mixed);
    // Valid indices are 0 and 1. The accessors take a signed index, so they have to refuse -1 as
    // well as the first index past the end; a negative value must not turn into a huge unsigned
    // one.
    EXPECT_FALSE(mime->textPartInfo(-1));
    EXPECT_FALSE(mime->textPartInfo(2));
    EXPECT_FALSE(mime->textPartUTF8(-1));
    EXPECT_FALSE(mime->textPartUTF8(2));
    EXPECT_FALSE(mime->setTextPartUTF8(2, "x", true, true).ok());
    // With no text part the wrapper gives an empty optional where the engine's function returns
    // -1.
    EXPECT_FALSE(LosslessMime::init(std::string_view("Content-Type: image/gif\n\nGIF"))
                     ->preferredRenderableTextPartIndex(true));
}

TEST(LosslessMime, MapsEngineCodes) {
    using Info = LosslessMime::TextPartInfo;
    // The numbers are the engine's own codes, so this fails if the two sides drift apart. A code
    // without a value of its own gets a fixed fallback, which differs by type: other for content
    // types, unknown for transfer encodings and mixed for line endings.
    EXPECT_EQ(Info::contentTypeFromCode(4), ContentType::messageRfc822);
    EXPECT_EQ(Info::contentTypeFromCode(5), ContentType::other);
    EXPECT_EQ(Info::contentTypeFromCode(-3), ContentType::other);
    EXPECT_EQ(Info::transferEncodingFromCode(4), TransferEncoding::base64);
    EXPECT_EQ(Info::transferEncodingFromCode(9), TransferEncoding::unknown);
    EXPECT_EQ(Info::lineEndingStyleFromCode(1), LineEndingStyle::lf);
    EXPECT_EQ(Info::lineEndingStyleFromCode(7), LineEndingStyle::mixed);
}

TEST(LosslessMime, ReadsUtf8ThatIsNotWellFormedSequenceBySequence) {
    // Byte by byte: FF becomes U+00FF (C3 BF); E2 82 is cut short by "z", so E2 gives C3 A2 and 82
    // gives E2 80 9A; F0 9F 98 80 stays as it is; ED A0 80 would be a surrogate, which UTF-8 does
    // not allow, so its bytes give C3 AD, C2 A0 and E2 82 AC. The literal is split before "b"
    // because that letter would otherwise be read as another hex digit of the escape.
    const auto mime =
        LosslessMime::init(std::string_view("Content-Type: text/plain; charset=utf-8\n\na\xFF"
                                            "b\xE2\x82z\xF0\x9F\x98\x80\xED\xA0\x80"));
    // Every well-formed sequence as UTF-8 (the emoji stays), every other byte as Windows-1252:
    // no byte is lost and one stray byte does not turn the rest into other letters.
    EXPECT_EQ(mime->textPartUTF8(0),
              "a\xC3\xBF"
              "b\xC3\xA2\xE2\x80\x9Az\xF0\x9F\x98\x80\xC3\xAD\xC2\xA0\xE2\x82\xAC");
    // Eight-bit bytes in a part declared ASCII are kept, read as Windows-1252 when they are not
    // UTF-8.
    const auto ascii = LosslessMime::init(
        std::string_view("Content-Type: text/plain; charset=us-ascii\n\na\xFFz"));
    // FF cannot occur in UTF-8, so it is read as Windows-1252 although the part declares us-ascii.
    EXPECT_EQ(ascii->textPartUTF8(0), "a\xC3\xBFz");
}

// What the language detection and the translation read of a part: its text as mail readers
// read it, whether the part names its charset, names it in the forms of RFC 2231, names it only
// in its HTML, names none, or holds a stray byte.
TEST(LosslessMime, ReadsTextAsMailReadersDo) {
    // The literal is broken after some escapes because the next letter, "a", is itself a hex digit
    // and would be taken into the escape.
    const std::string spanish =
        "Hola Juan, quer\xC3\xAD"
        "a saber si est\xC3\xA1s disponible ma\xC3\xB1"
        "ana para una reuni\xC3\xB3n.";
    // Has no blank line at its end, so each case can add its own Content-Type line; eightBit then
    // adds the last header and the blank line that ends the headers.
    const std::string head = "From: a@b.es\nMessage-ID: <x@y>\nMIME-Version: 1.0\n";
    const std::string eightBit = "Content-Transfer-Encoding: 8bit\n\n";
    const std::string html = "<html><head><meta charset=\"utf-8\"></head><body><p>" + spanish;
    const std::string httpEquiv =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=utf-8\"></head><body><p>" +
        spanish;
    // text is what has to come out in UTF-8, with markup and meta tags left as they were. In the
    // Windows-1251 case the byte CF is U+041F and comes out as D0 9F. In the case where the MIME
    // charset wins, D0 96 is already one letter in UTF-8; had the meta been followed, it would
    // have become two characters.
    struct Case {
        const char* name;
        std::string message;
        std::string text;
    } cases[] = {
        {"text/plain without a charset", head + "Content-Type: text/plain\n" + eightBit + spanish,
         spanish},
        {"no Content-Type", head + eightBit + spanish, spanish},
        {"an RFC 2231 charset",
         head + "Content-Type: text/plain; charset*=utf-8''utf-8\n" + eightBit + spanish, spanish},
        {"an RFC 2231 charset in pieces",
         head + "Content-Type: text/plain; charset*0*=utf-8''utf; charset*1*=-8\n" + eightBit +
             spanish,
         spanish},
        {"HTML labelled by its meta charset", head + "Content-Type: text/html\n" + eightBit + html,
         html},
        {"HTML labelled by its meta http-equiv",
         head + "Content-Type: text/html\n" + eightBit + httpEquiv, httpEquiv},
        {"HTML in Windows-1251 by its meta",
         head + "Content-Type: text/html\n" + eightBit +
             "<meta charset=windows-1251><p>\xCF\xF0\xEE\xF4\xE8\xEB\xFC",
         "<meta charset=windows-1251><p>\xD0\x9F\xD1\x80\xD0\xBE\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C"},
        {"the MIME charset wins over the meta",
         head + "Content-Type: text/html; charset=utf-8\n" + eightBit +
             "<meta charset=windows-1251><p>\xD0\x96",
         "<meta charset=windows-1251><p>\xD0\x96"},
        {"UTF-8 with an emoji and one stray byte",
         head + "Content-Type: text/plain; charset=utf-8\n" + eightBit + spanish +
             " \xF0\x9F\x98\x80 \xFF",
         spanish + " \xF0\x9F\x98\x80 \xC3\xBF"},
        {"Windows-1252 mislabelled UTF-8",
         head + "Content-Type: text/plain; charset=utf-8\n" + eightBit + "Hola se\xF1or.",
         "Hola se\xC3\xB1or."},
        {"Windows-1252 without a charset", head + eightBit + "Hola se\xF1or.",
         "Hola se\xC3\xB1or."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mime = LosslessMime::init(std::string_view(c.message));
        ASSERT_TRUE(mime);
        EXPECT_EQ(mime->textPartUTF8(0), c.text);
        // Each message has just one text part, so the preferred text must be that part and must be
        // decoded in the same way as through its index.
        const std::optional<LosslessMime::PreferredText> preferred = mime->preferredText();
        ASSERT_TRUE(preferred);
        EXPECT_EQ(preferred->text, c.text);
    }
}

TEST(LosslessMime, TellsWhetherStrictReadersSeeTheSameDelimiterLines) {
    // Each message built here has the outer boundary X, and lines begins right after the blank
    // line that ends the headers.
    const auto multipart = [](const std::string& lines) {
        return "Content-Type: multipart/mixed; boundary=X\n\n" + lines;
    };
    // strict is the expected answer. It is false where a line such as "  --X" or "--X padding"
    // starts a part only for a lenient reader, so that the two kinds of reader would split the
    // message differently. Blanks after the delimiter are allowed and keep it true. A longer line
    // such as "--X1" is fine when an inner multipart declares that boundary, and false when none
    // does.
    struct Case {
        const char* name;
        std::string message;
        bool strict;
    } cases[] = {
        {"no multipart", "Content-Type: text/plain\n\n--X\n", true},
        {"plain delimiter lines", multipart("--X\n\na\n--X\n\nb\n--X--\n"), true},
        {"blanks after the delimiter", multipart("--X \t\n\na\n--X--  \r\n"), true},
        {"a dash line that is no delimiter", multipart("--X\n\na\n-- X\n--X--\n"), true},
        {"nested multiparts",
         multipart("--X\nContent-Type: multipart/alternative; boundary=Y\n\n"
                   "--Y\n\na\n--Y--\n--X--\n"),
         true},
        {"indented delimiter", multipart("--X\n\na\n  --X\n\nb\n--X--\n"), false},
        {"text after the delimiter", multipart("--X\n\na\n--X padding\n\nb\n--X--\n"), false},
        // A last line starts no part: read strictly, it is only one more line of the last part.
        {"indented last line", multipart("--X\n\na\n  --X--\n"), true},
        {"text after the close", multipart("--X\n\na\n--X--end\n"), true},
        {"a single dash after the last line", multipart("--X\n\na\n--X\n\nb\n--X-\r\n"), true},
        {"text after a close that a delimiter line follows",
         multipart("--X\n\na\n--X--end\n--X\n\nb\n--X--\n"), false},
        {"inner boundary that begins with the outer one",
         multipart("--X\nContent-Type: multipart/alternative; boundary=X1\n\n"
                   "--X1\n\na\n--X1--\n--X--\n"),
         true},
        {"quoted inner boundary that extends the outer one",
         "Content-Type: multipart/mixed; boundary=\"=_715==_\"\n\n--=_715==_\nContent-Type: "
         "multipart/alternative;\n boundary=\"=_715==_.ALT\"\n\n--=_715==_.ALT\n\na\n"
         "--=_715==_.ALT\nContent-Type: text/html\n\n<p>a</p>\n--=_715==_.ALT--\n--=_715==_--\n",
         true},
        {"a longer line that no inner multipart declares",
         multipart("--X\nContent-Type: multipart/alternative; boundary=Y\n\n"
                   "--Y\n\na\n--X1\n--Y--\n--X--\n"),
         false},
        {"lax line inside a nested multipart",
         multipart("--X\nContent-Type: multipart/alternative; boundary=Y\n\n"
                   "--Y\n\na\n--Yes\n\nb\n--Y--\n--X--\n"),
         false},
        {"quoted-printable delimiter",
         "Content-Type: multipart/mixed; boundary=\"a=b\"\nContent-Transfer-Encoding: "
         "quoted-printable\n\n--a=3Db\n\nx\n--a=3Db--\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trace above names the failing row, as all rows share the same assertions.
        const auto mime = LosslessMime::init(c.message);
        ASSERT_NE(mime, nullptr);
        EXPECT_EQ(mime->delimiterLinesAreStrict(), c.strict);
    }
}

TEST(LosslessMime, ReplacesAndSerializes) {
    const auto mime = LosslessMime::init(alternative);
    // With no change made, serializing has to give back the input byte for byte.
    EXPECT_EQ(mime->serialize()->view(), alternative);
    ASSERT_TRUE(mime->setTextPartUTF8(1, "<p>neu</p>", true, true).ok());
    // A part can be replaced only once per object. The refused second call must leave the first
    // replacement in place, which the output below confirms.
    EXPECT_FALSE(mime->setTextPartUTF8(1, "<p>again</p>", true, true).ok());
    // Reading a part keeps returning the text of the message as it was parsed; a replacement shows
    // only in the serialized output.
    EXPECT_EQ(mime->textPartUTF8(1), "<p>html</p>");
    const auto output = mime->serialize();
    ASSERT_TRUE(output.has_value());
    std::string expected = alternative;
    // 11 is the length of "<p>html</p>". Everything outside these bytes stays the same, including
    // the part's own headers, which already declare utf-8.
    expected.replace(expected.find("<p>html</p>"), 11, "<p>neu</p>");
    EXPECT_EQ(output->view(), expected);
    EXPECT_EQ(output->size(), expected.size());
}

// A change that fails says why: the engine's code and message, or the wrapper's own.
TEST(LosslessMime, AFailedChangeCarriesTheEnginesReason) {
    const auto mime = LosslessMime::init(alternative);
    // The message has the text parts 0 and 1, so 2 is the first index past the end.
    const Status outOfRange = mime->setTextPartUTF8(2, "x", true, true);
    EXPECT_EQ(outOfRange.code(), LM_ERR_INVALID_INPUT);
    EXPECT_FALSE(outOfRange.message().empty());
    ASSERT_TRUE(mime->setTextPartUTF8(1, "<p>neu</p>", true, true).ok());
    const Status twice = mime->setTextPartUTF8(1, "<p>again</p>", true, true);
    EXPECT_FALSE(twice.ok());
    // Only a non-zero code is required here, so this test does not tie the refusal of a second
    // change to one particular code.
    EXPECT_NE(twice.code(), 0);
    EXPECT_FALSE(twice.message().empty());
    // Neither refused change may spoil the object: the one accepted replacement can still be
    // serialized.
    EXPECT_TRUE(mime->serialize().status().ok());
}

TEST(LosslessMime, EmptyTextEmptiesThePart) {
    const auto mime = LosslessMime::init(alternative);
    ASSERT_TRUE(mime->setTextPartUTF8(0, "", true, true).ok());
    std::string expected = alternative;
    // The search includes the following delimiter because "plain" alone would first be found in
    // "text/plain". Only its 5 bytes go; the CR LF stays, since it belongs to the delimiter, and
    // the part itself remains with an empty body.
    expected.replace(expected.find("plain\r\n--B"), 5, "");
    EXPECT_EQ(mime->serialize()->view(), expected);
}

TEST(LosslessMime, TransformsVisibleText) {
    const auto mime = LosslessMime::init(alternative);
    // Decoding beforehand is optional, as the transform decodes the parts itself; this checks that
    // doing it twice does no harm.
    ASSERT_TRUE(mime->decodeAllTextParts().ok());
    // Returning an empty string is a valid replacement that deletes the run, not a failure of the
    // function.
    ASSERT_TRUE(mime->transformVisibleText([](const std::string&) { return std::string(); }).ok());
    // The output is parsed again because the first object would still return its old text. The
    // view lives only until the end of this statement, which is enough because init takes its own
    // copy.
    const auto reparsed = LosslessMime::init(mime->serialize()->view());
    // Only "html" between the tags was visible, so the tags survive. The plain text part is not
    // the preferred one and is left alone.
    EXPECT_EQ(reparsed->textPartUTF8(1), "<p></p>");
    EXPECT_EQ(reparsed->textPartUTF8(0), "plain");
    // The function sees the text as it is read.
    const auto latin =
        LosslessMime::init(std::string_view("Content-Type: text/plain; charset=utf-8\n\nx\xFF"));
    std::string seen;
    ASSERT_TRUE(latin
                    ->transformVisibleText([&](const std::string& s) {
                        seen = s;
                        return s;
                    })
                    .ok());
    // The stray byte FF reaches the function already converted to U+00FF, so the function always
    // works on UTF-8.
    EXPECT_EQ(seen, "x\xC3\xBF");
}

TEST(LosslessMime, ThrowingTransformFails) {
    const auto mime = LosslessMime::init(alternative);
    // The exception must not escape through the engine's C interface: it has to arrive as a failed
    // step with a message. The document stays unchanged, and the engine records the reason
    // callback_failed.
    const Status thrown = mime->transformVisibleText(
        [](const std::string&) -> std::string { throw std::runtime_error("no"); });
    EXPECT_EQ(thrown.code(), LM_ERR_STEP_FAILED);
    EXPECT_FALSE(thrown.message().empty());
    EXPECT_EQ(mime->serialize()->view(), alternative);
    EXPECT_EQ(mime->debugInfo()->decisionReason, "callback_failed");
}

TEST(LosslessMime, ConvertsTheDebugInfo) {
    const auto single = LosslessMime::init(std::string_view("Subject: s\n\nbody"));
    const auto info = single->debugInfo();
    ASSERT_TRUE(info.has_value());
    // No part has been chosen before a transform, and -1 sets this apart from a chosen part 0.
    EXPECT_EQ(info->chosenPartIndex, -1);
    EXPECT_FALSE(info->rootBoundary.has_value());
    EXPECT_TRUE(info->splices.empty());
    EXPECT_EQ(info->rootContentSubtype, "plain");
    // 11 bytes of header line, 1 for the blank line and 4 for "body".
    EXPECT_EQ(info->inputBytes, 16);

    const auto mime = LosslessMime::init(alternative);
    // Doubling turns "html" into "htmlhtml", so the new body "<p>htmlhtml</p>" is 15 bytes long,
    // which base64 writes as 20 characters without padding.
    ASSERT_TRUE(mime->transformVisibleText([](const std::string& s) { return s + s; }).ok());
    ASSERT_TRUE(mime->serialize().has_value());
    const auto after = mime->debugInfo();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->rootBoundary, "B");
    EXPECT_EQ(after->rootContentType, ContentType::multipart);
    EXPECT_EQ(after->chosenPartIndex, 1);
    EXPECT_EQ(after->chosenContentType, ContentType::textHtml);
    // The charset that was written and the one the message declared are kept apart; the original
    // keeps its own spelling.
    EXPECT_EQ(after->chosenCharset, "UTF-8");
    EXPECT_EQ(after->chosenCharsetOriginal, "utf-8");
    EXPECT_EQ(after->chosenTransferEncoding,
              TransferEncoding::base64);  // HTML that was not quoted-printable
    EXPECT_EQ(after->decisionReason, "ok");
    // One splice replaces the header block of the part and one its body, in the order in which
    // they stand in the message.
    ASSERT_EQ(after->splices.size(), 2u);
    EXPECT_EQ(after->spliceCount, 2);
    // The HTML part's header block (42 bytes at 123) gains the charset and the transfer encoding
    // (79 bytes); its body "<p>html</p>" (11 bytes at 165) becomes base64 of 15 bytes (20).
    EXPECT_EQ(after->splices[0], (LosslessMime::DebugInfo::SpliceSummary{123, 42, 79}));
    EXPECT_EQ(after->splices[1], (LosslessMime::DebugInfo::SpliceSummary{165, 11, 20}));
    // The sizes must agree with the splices: the header block grows by 79 - 42 = 37 bytes and the
    // body by 20 - 11 = 9, together 46, and 185 + 46 = 231.
    EXPECT_EQ(after->inputBytes, 185);
    EXPECT_EQ(after->outputBytes, 231);
    EXPECT_EQ(after->deltaBytes, 46);
    EXPECT_EQ(after->replacementEncodedLineEndingStyle,
              LineEndingStyle::mixed);  // one line, no break
}

TEST(LosslessMime, DebugInfoIsBuiltFieldByFieldInOrder) {
    // Designated initialisers must follow declaration order: this compiles only while the
    // record keeps the engine's field order.
    const LosslessMime::DebugInfo info{.inputBytes = 1,
                                       .outputBytes = 2,
                                       .deltaBytes = 1,
                                       .transformEnabled = true,
                                       .transformAttempted = true,
                                       .transformApplied = false,
                                       .decisionReason = "ok",
                                       .textPartCount = 1,
                                       .htmlCount = 0,
                                       .plainCount = 1,
                                       .otherTextCount = 0,
                                       .chosenPartIndex = 0,
                                       .rootContentType = ContentType::textPlain,
                                       .rootContentSubtype = "plain",
                                       .rootBoundary = std::nullopt,
                                       .rootTransferEncoding = TransferEncoding::sevenBit,
                                       .rootChildrenCount = 0,
                                       .rootBoundaryLineMatchCount = 0,
                                       .chosenContentType = ContentType::textPlain,
                                       .chosenCharset = "UTF-8",
                                       .chosenCharsetOriginal = std::nullopt,
                                       .chosenTransferEncoding = TransferEncoding::eightBit,
                                       .chosenTransferEncodingOriginal = TransferEncoding::sevenBit,
                                       .chosenEncodedBodyOffset = 1,
                                       .chosenEncodedBodyLength = 1,
                                       .chosenLineEndingStyle = LineEndingStyle::mixed,
                                       .chosenHeaderBodySeparatorLength = 1,
                                       .chosenHeaderSpanLength = 0,
                                       .chosenBodySpanLength = 1,
                                       .visibleSpanCount = 1,
                                       .bytesInSpansTotal = 1,
                                       .maxSpanLen = 1,
                                       .minSpanLen = 1,
                                       .replacementBytesTotal = 2,
                                       .replacementEncodedBodyLength = 2,
                                       .replacementEncodedMaxLineLen = 2,
                                       .replacementEncodedLineEndingStyle = LineEndingStyle::mixed,
                                       .spliceCount = 2,
                                       .splices = {{0, 1, 2}},
                                       .headerRewritten = true,
                                       .lastErrorCode = 0,
                                       .lastErrorMessage = ""};
    // The third number of a splice is its new length, after the offset and the old length. The
    // values in this record need not fit together, as no message stands behind them.
    EXPECT_EQ(info.splices.front().newLength, 2);
    // Comparing the record with itself makes the test depend on its equality operator, which has
    // to cover the nested splices too in order to compile.
    EXPECT_EQ(info, info);
}

}  // namespace
}  // namespace tolvane
