#include "extension/pipeline/message_key.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/foundation/crypto.h"

namespace tolvane {
namespace {

std::string mid(const std::string& id) {
    return "mid-" + Crypto::sha256Hex(id);
}

struct KeyCase {
    const char* name;
    std::string message;
    std::string expected;  // the whole key
};

// Tests are listed by the case name, not by the bytes of the case.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class MessageKeyCases : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MessageKeyCases, GivesTheKey) {
    EXPECT_EQ(MessageKey::key(GetParam().message), GetParam().expected);
}

const std::string kBody = "\r\n\r\nHola\r\n";
const std::string kRawEmpty = "Message-ID: \r\nFrom: a@b.c" + kBody;
const std::string kRawBrackets = "Message-ID: <>\r\nFrom: a@b.c" + kBody;

INSTANTIATE_TEST_SUITE_P(
    Table, MessageKeyCases,
    ::testing::Values(
        KeyCase{"Bracketed", "Message-ID: <Abc.123@Example.COM>" + kBody,
                mid("abc.123@example.com")},
        KeyCase{"SpacesAroundBrackets", "Message-ID:    <ABC.123@example.com>   " + kBody,
                mid("abc.123@example.com")},
        KeyCase{"NameInAnyCase", "message-id: <abc.123@example.com>" + kBody,
                mid("abc.123@example.com")},
        KeyCase{"FoldedOntoNextLine", "Subject: x\r\nMessage-ID:\r\n <abc.123@example.com>" + kBody,
                mid("abc.123@example.com")},
        KeyCase{"FoldedWithTab", "Message-ID:\n\t<abc.123@example.com>\n\nbody",
                mid("abc.123@example.com")},
        KeyCase{"WithoutBrackets", "Message-ID: abc.123@example.com" + kBody,
                mid("abc.123@example.com")},
        KeyCase{"SpacesInsideBracketsTrimmed", "Message-ID: <  abc@x  >" + kBody, mid("abc@x")},
        KeyCase{"TextAfterClosingBracketIgnored", "Message-ID: <abc@x> (comment)" + kBody,
                mid("abc@x")},
        KeyCase{"FirstOfTwoHeaders", "Message-ID: <first@x>\r\nMessage-ID: <second@x>" + kBody,
                mid("first@x")},
        KeyCase{"EmptyIsRaw", kRawEmpty, "raw-" + Crypto::sha256Hex(kRawEmpty)},
        KeyCase{"OnlyBracketsIsRaw", kRawBrackets, "raw-" + Crypto::sha256Hex(kRawBrackets)},
        KeyCase{"MissingIsRaw", std::string("From: a@b.c\r\n\r\nx"),
                "raw-" + Crypto::sha256Hex("From: a@b.c\r\n\r\nx")},
        KeyCase{"AfterBlankLineNotSeen", std::string("From: a@b.c\n\nMessage-ID: <body@x>\n"),
                "raw-" + Crypto::sha256Hex("From: a@b.c\n\nMessage-ID: <body@x>\n")},
        // A NEL (0x85) breaks the line, so the header after it stands on its own line.
        KeyCase{"NextLineCharacterBreaks", std::string("Subject: a\x85Message-ID: <nel@x>\n\n"),
                mid("nel@x")},
        KeyCase{"VerticalTabBreaks", std::string("Subject: a\vMessage-ID: <vt@x>\n\n"),
                mid("vt@x")},
        KeyCase{"LoneCarriageReturnBreaks", std::string("Subject: a\rMessage-ID: <cr@x>\n\n"),
                mid("cr@x")},
        // Latin-1 bytes are characters of the same number: upper-case letters are lowered and the
        // digest is taken over the UTF-8 form ("à" is C3 A0).
        KeyCase{"Latin1LetterLowered", std::string("Message-ID: <\xC0@x>\n\n"), mid("\xC3\xA0@x")},
        KeyCase{"EmptyMessage", std::string(), "raw-" + Crypto::sha256Hex("")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageKey, RawKeysDifferWhenAnyByteDiffers) {
    const std::string crlf = "Message-ID: <>\r\nSubject: x\r\n\r\nbody\r\n";
    const std::string lf = "Message-ID: <>\nSubject: x\n\nbody\n";
    EXPECT_TRUE(MessageKey::key(crlf).starts_with("raw-"));
    EXPECT_NE(MessageKey::key(crlf), MessageKey::key(lf));
    EXPECT_EQ(MessageKey::key(crlf).size(), 68u);
}

TEST(MessageKey, HeaderBeyondTheScanLimitIsNotSeen) {
    // No blank line in the first 256 KiB: all of them are read as headers.
    std::string message(MessageKey::headerScanLimit - 10, 'a');
    message += "\nMessage-ID: <late@x>\n\nbody";
    EXPECT_FALSE(MessageKey::messageID(message));
    EXPECT_TRUE(MessageKey::key(message).starts_with("raw-"));
}

TEST(MessageKey, WithoutABlankLineABodyLineCanMatch) {
    std::string message = "Subject: x\n";
    message += "From: body@example.com\n";  // no blank line anywhere
    EXPECT_EQ(MessageKey::sender(message), "body@example.com");
}

TEST(MessageKey, HeaderValueUnfoldsAndTrims) {
    const std::string message =
        "Subject:  Hola\r\n   mundo  \r\n\tagain\r\nX-Empty:\r\nFrom: a@b\r\n\r\nSubject: body";
    EXPECT_EQ(MessageKey::headerValue("subject", message), "Hola mundo again");
    EXPECT_EQ(MessageKey::headerValue("x-empty", message), "");
    EXPECT_FALSE(MessageKey::headerValue("to", message));
    // Latin-1 text comes back as UTF-8.
    EXPECT_EQ(MessageKey::headerValue("subject", std::string("Subject: caf\xE9\n\n")),
              "caf\xC3\xA9");
    // A continuation line with no line before it stays a line of its own.
    EXPECT_EQ(MessageKey::headerValue("from", std::string(" From: x@y\n\n")), "x@y");
}

struct SenderCase {
    const char* name;
    std::string from;  // the whole From line, or empty for none
    std::optional<std::string> expected;
};

// Tests are listed by the case name, not by the bytes of the case.
void PrintTo(const SenderCase& c, std::ostream* os) {
    *os << c.name;
}

class SenderCases : public ::testing::TestWithParam<SenderCase> {};

TEST_P(SenderCases, GivesTheSenderKey) {
    const std::string message = "Subject: x\r\n" + GetParam().from + "\r\n\r\nbody";
    EXPECT_EQ(MessageKey::sender(message), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SenderCases,
    ::testing::Values(
        SenderCase{"QuotedNameWithComma", "From: \"Doe, John\" <John.Doe@Example.COM>",
                   "john.doe@example.com"},
        SenderCase{"AddressThenComment", "From: john@example.com (John Doe)", "john@example.com"},
        SenderCase{"BareAddress", "From:   JOHN@example.com  ", "john@example.com"},
        SenderCase{"TwoBracketedTakesLast", "From: A <a@x.com>, B <b@y.com>", "b@y.com"},
        // Keys that stored sender rules already use: the comma and the bracket stay on.
        SenderCase{"TwoBareKeepsComma", "From: a@x.com, b@y.com", "a@x.com,"},
        SenderCase{"UnclosedBracketKept", "From: John <john@example.com", "<john@example.com"},
        SenderCase{"GroupWithoutAt", "From: undisclosed-recipients:;", std::nullopt},
        SenderCase{"MissingFrom", "X-Other: a@b.c", std::nullopt},
        SenderCase{"BracketedTextWithSpace", "From: Someone <john doe@example.com>", std::nullopt},
        SenderCase{"EmptyBrackets", "From: Someone <>", std::nullopt},
        SenderCase{"FoldedFrom", "From: \"Marta\"\r\n <Marta@Example.es>", "marta@example.es"},
        SenderCase{"TabSeparated", "From: Marta\tmarta@example.es", "marta@example.es"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both keys come from one reading of the header block. These are the cases where a reading by
// other rules (a MIME parser's header fields: CR and LF breaks only, CR CR as a blank line, fields
// ending where a line is no field, continuation lines kept with their white space) would give
// other keys, and so orphan the choices stored under the keys of today.
struct NamesCase {
    const char* name;
    std::string message;
    std::optional<std::string> id;  // the Message-ID the key is made of; none for a "raw-" key
    std::optional<std::string> sender;
};

void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << c.name;
}

class NamesCases : public ::testing::TestWithParam<NamesCase> {};

TEST_P(NamesCases, ReadsBothKeysInOnePass) {
    const NamesCase& c = GetParam();
    const std::string expectedKey = c.id ? mid(*c.id) : "raw-" + Crypto::sha256Hex(c.message);
    const MessageKey::Names names = MessageKey::names(c.message);
    EXPECT_EQ(names.key, expectedKey);
    EXPECT_EQ(names.sender, c.sender);
    EXPECT_EQ(MessageKey::key(c.message), expectedKey);
    EXPECT_EQ(MessageKey::sender(c.message), c.sender);
}

// A header block of exactly `size` bytes without a blank line: padding, then `last` at its end.
std::string blockEndingWith(const std::string& last, std::size_t size) {
    std::string pad = "X-Pad: ";
    pad += std::string(size - pad.size() - 1 - last.size(), 'p');
    return "From: edge@x\n" + pad.substr(13) + "\n" + last;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamesCases,
    ::testing::Values(
        NamesCase{"FoldedInsideBrackets", "Message-ID: <abc\r\n   @x>\r\nFrom: a@b.c\r\n\r\n",
                  "abc @x", "a@b.c"},
        NamesCase{"FoldedFromAfterMessageID",
                  "Message-ID:\r\n <m@x>\r\nFrom: \"Marta\"\r\n\t<Marta@Example.es>\r\n\r\n", "m@x",
                  "marta@example.es"},
        NamesCase{"LineFeedOnly", "Message-ID: <lf@x>\nFrom: l@x\n\nbody", "lf@x", "l@x"},
        NamesCase{"CarriageReturnLineFeed", "Message-ID: <crlf@x>\r\nFrom: c@x\r\n\r\nbody",
                  "crlf@x", "c@x"},
        NamesCase{"LoneCarriageReturns", "Message-ID:\r <cr@x>\rFrom: r@x\n\n", "cr@x", "r@x"},
        NamesCase{"VerticalTabs", "Subject: a\vMessage-ID: <vt@x>\vFrom: v@x\n\n", "vt@x", "v@x"},
        NamesCase{"FormFeeds", "Subject: a\fMessage-ID: <ff@x>\fFrom: f@x\n\n", "ff@x", "f@x"},
        NamesCase{"NextLines", "From: Name\x85 <n@x>\x85Message-ID: <nel@x>\n\n", "nel@x", "n@x"},
        NamesCase{"CarriageReturnPairIsNoBlankLine",
                  "Subject: a\r\rMessage-ID: <crcr@x>\r\nFrom: c@x\r\n\r\n", "crcr@x", "c@x"},
        NamesCase{"LineFeedCarriageReturnLineFeedIsNoBlankLine",
                  "Subject: a\n\r\nMessage-ID: <lfcrlf@x>\nFrom: l@x\n\n", "lfcrlf@x", "l@x"},
        NamesCase{"CarriageReturnThenTwoLineFeedsEndsTheBlock",
                  "From: a@x\r\n\nMessage-ID: <late@x>\r\n\r\n", std::nullopt, "a@x"},
        NamesCase{"NoBreakSpaceAroundTheName",
                  "\xA0"
                  "From\xA0: nb@x\nMessage-ID\xA0:<s@x>\n\n",
                  "s@x", "nb@x"},
        NamesCase{"ContinuationTrimsNoBreakSpaces", "Message-ID:\n \xA0<nbsp@x>\xA0\n\n", "nbsp@x",
                  std::nullopt},
        NamesCase{"NoBlankLineAnywhere", "Subject: x\nbody text\nMessage-ID: <nb@x>\nFrom: b@x",
                  "nb@x", "b@x"},
        NamesCase{"ValueEndsAtTheLimit",
                  blockEndingWith("Message-ID: <edge@x>", MessageKey::headerScanLimit) + "tail",
                  "edge@x", "edge@x"},
        NamesCase{"ValueCutByTheLimit",
                  blockEndingWith("Message-ID: <edge@x", MessageKey::headerScanLimit) + ">tail",
                  "<edge@x", "edge@x"},
        NamesCase{"BlankLineAcrossTheLimit",
                  blockEndingWith("Message-ID: <over@x>\n", MessageKey::headerScanLimit) +
                      "\nFrom: body@x\n",
                  "over@x", "edge@x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageKey, Sha256HexIsLowerCaseHex) {
    EXPECT_EQ(MessageKey::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace tolvane
