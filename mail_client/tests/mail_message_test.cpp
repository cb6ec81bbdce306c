#include <gtest/gtest.h>

#include "mail_client/mail_message.h"

namespace tolvane {
namespace {

using mail_client::MailMessage;

struct HeaderCase {
    const char* raw;
    const char* shown;
};

TEST(MailMessageTest, DecodesEncodedWordsInHeaders) {
    const HeaderCase cases[] = {
        {"=?UTF-8?Q?Luc=C3=ADa_Ferrer?= <l@example.org>", "Lucía Ferrer <l@example.org>"},
        {"=?ISO-8859-1?Q?Andr=E9s_Pe=F1a?=", "Andrés Peña"},
        {"=?UTF-8?B?SXJlbmUgQ2FzdGHDsW8=?=", "Irene Castaño"},
        // Whitespace between two encoded words is dropped; around plain text it stays.
        {"=?UTF-8?Q?Hola?= =?UTF-8?Q?_mundo?= y adi\xC3\xB3s", "Hola mundo y adiós"},
        {"plain text", "plain text"},
        {"=?x-unknown?Q?caf=E9?=", "caf\xC3\xA9"},  // unknown charset: Latin-1 fallback
        {"=?UTF-8?Q?broken", "=?UTF-8?Q?broken"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mail_client::decodeHeaderValue(c.raw).toStdString(), c.shown) << c.raw;
    }
}

// A field of a megabyte is read only as far as the window can show it, whatever its form; the
// ellipsis says that the rest was left out. A field of ordinary length is read whole.
TEST(MailMessageTest, AHugeFieldIsReadOnlyAsFarAsTheWindowShowsIt) {
    const QByteArray encoded = QByteArray("=?UTF-8?B?w7FhbmTDug==?=\r\n ").repeated(40'000);
    const QByteArray date = QByteArray("no date ").repeated(130'000);
    const QByteArray plain = QByteArray("x").repeated(1'000'000);
    const QByteArray ordinary = QByteArray("y").repeated(900);
    const MailMessage message =
        MailMessage::parse("Subject: " + encoded + "\r\nFrom: " + plain + "\r\nDate: " + date +
                           "\r\nTo: " + ordinary + "\r\n\r\nbody\r\n");
    const QString ellipsis(QChar(0x2026));
    EXPECT_TRUE(
        message.subject.startsWith(QString::fromUtf8("\xC3\xB1"
                                                     "and\xC3\xBA\xC3\xB1")));
    EXPECT_TRUE(message.subject.endsWith(ellipsis));
    EXPECT_LE(message.subject.size(), 64 * 1024 + 1);
    EXPECT_EQ(message.from.size(), 64 * 1024 + 1);
    EXPECT_TRUE(message.from.startsWith("xxx") && message.from.endsWith(ellipsis));
    EXPECT_TRUE(message.dateText.startsWith("no date no date"));
    EXPECT_TRUE(message.dateText.endsWith(ellipsis));
    EXPECT_LE(message.dateText.size(), 64 * 1024 + 1);
    EXPECT_FALSE(message.date.isValid());
    EXPECT_EQ(message.to, QString(ordinary));
    EXPECT_EQ(message.body.trimmed(), "body");
}

TEST(MailMessageTest, PrefersHtmlInAnAlternativeAndDecodesItsCharset) {
    const QByteArray bytes =
        "Subject: Hola\r\nFrom: a@example.org\r\nDate: Mon, 14 Dec 2026 09:15:02 +0100\r\n"
        "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
        "--b1\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\nA=F1o\r\n"
        "--b1\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: "
        "base64\r\n\r\n"
        "PHA+QcOxbzwvcD4=\r\n"
        "--b1--\r\n";
    const MailMessage message = MailMessage::parse(bytes);
    EXPECT_EQ(message.subject, "Hola");
    EXPECT_TRUE(message.date.isValid());
    EXPECT_EQ(message.bodyKind, MailMessage::BodyKind::html);
    EXPECT_EQ(message.body.toStdString(), "<p>A\xC3\xB1o</p>");
}

TEST(MailMessageTest, ReadsPlainTextAndSkipsAttachments) {
    const QByteArray bytes =
        "Content-Type: multipart/mixed; boundary=m\n\n"
        "--m\nContent-Type: text/plain\nContent-Disposition: attachment; filename=a.txt\n\nnot "
        "this\n"
        "--m\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: "
        "quoted-printable\n\n"
        "A=F1o =\nnuevo\n--m--\n";
    const MailMessage message = MailMessage::parse(bytes);
    EXPECT_EQ(message.bodyKind, MailMessage::BodyKind::plain);
    EXPECT_EQ(message.body.toStdString(), "A\xC3\xB1o nuevo");
}

// The header ends at the first empty line, whichever way its lines end.
TEST(MailMessageTest, TheHeaderEndsAtTheFirstEmptyLine) {
    struct Case {
        QByteArray raw;
        const char* subject;
        const char* body;
    };
    const Case cases[] = {
        {"Subject: a\r\n\r\nbody", "a", "body"},
        {"Subject: a\n\nbody", "a", "body"},
        {"Subject: a\n\nb\r\n\r\nc", "a", "b\r\n\r\nc"},
        {"Subject: a\r\n\r\nb\n\nc", "a", "b\n\nc"},
        {"Subject: a\r\nX: y\n\nbody", "a", "body"},
        {"Subject: a\r\n\r\n", "a", ""},
        {"\r\nSubject: none", "", "Subject: none"},
        {"\nSubject: none", "", "Subject: none"},
        // A line feed before a CRLF is no empty line: everything is header.
        {"Subject: a\n\r\nbody", "a", ""},
    };
    for (const Case& c : cases) {
        const MailMessage message = MailMessage::parse(c.raw);
        EXPECT_EQ(message.subject.toStdString(), c.subject) << c.raw.toStdString();
        EXPECT_EQ(message.body.toStdString(), c.body) << c.raw.toStdString();
    }
}

TEST(MailMessageTest, MalformedInputStillGivesSomethingReadable) {
    // No blank line at all: everything is header and there is no body.
    EXPECT_EQ(MailMessage::parse("Subject: only headers").bodyKind, MailMessage::BodyKind::plain);
    // A multipart that never closes keeps its last part.
    const MailMessage open = MailMessage::parse(
        "Content-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\n\r\nstill here\r\n");
    EXPECT_EQ(open.body.toStdString(), "still here\r\n");
    // A multipart without a boundary has nothing to show.
    EXPECT_EQ(MailMessage::parse("Content-Type: multipart/mixed\r\n\r\nbody").bodyKind,
              MailMessage::BodyKind::none);
    // Nesting deeper than any real message stops without recursing forever.
    QByteArray nested = "Content-Type: multipart/mixed; boundary=n\r\n\r\n";
    for (int i = 0; i < 200; ++i)
        nested += "--n\r\nContent-Type: multipart/mixed; boundary=n\r\n\r\n";
    EXPECT_EQ(MailMessage::parse(nested).bodyKind, MailMessage::BodyKind::none);
    // Nested alternatives read each part once: sixteen levels of two parts each stay quick.
    QByteArray alternatives;
    for (int i = 0; i < 16; ++i) {
        alternatives += "Content-Type: multipart/alternative; boundary=a" + QByteArray::number(i) +
                        "\r\n\r\n--a" + QByteArray::number(i) +
                        "\r\nContent-Type: text/plain\r\n\r\nx\r\n--a" + QByteArray::number(i) +
                        "\r\n";
    }
    alternatives += "Content-Type: text/html\r\n\r\n<p>deep</p>";
    EXPECT_EQ(MailMessage::parse(alternatives).bodyKind, MailMessage::BodyKind::html);
    // Bytes that are not UTF-8 in a UTF-8 part read as Windows-1252 rather than vanish.
    const MailMessage latin =
        MailMessage::parse("Content-Type: text/plain; charset=utf-8\r\n\r\nA\xF1o");
    EXPECT_EQ(latin.body.toStdString(), "A\xC3\xB1o");
}

// The parts a body names with cid: URLs, found wherever they sit, their transfer encoding undone.
TEST(MailMessageTest, PartsWithAContentIdAreKeptForTheBody) {
    const MailMessage message = MailMessage::parse(
        "Content-Type: multipart/related; boundary=r\r\n\r\n"
        "--r\r\nContent-Type: text/html\r\n\r\n<img src=\"cid:logo@x\">\r\n"
        "--r\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-ID: < logo@x >\r\n\r\naGVsbG8=\r\n"
        "--r\r\nContent-Type: text/css; charset=ISO-8859-1\r\nContent-ID: <style@x>\r\n\r\n"
        "p{}\r\n"
        "--r\r\nContent-Type: image/gif\r\n\r\nno id\r\n--r--\r\n");
    EXPECT_EQ(message.bodyKind, MailMessage::BodyKind::html);
    ASSERT_EQ(message.contentParts.size(), 2);
    const MailMessage::ContentPart* logo = message.contentPart("logo@x");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->contentType, "image/png");
    EXPECT_EQ(logo->bytes, "hello");
    const MailMessage::ContentPart* style = message.contentPart("style@x");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->contentType, "text/css; charset=iso-8859-1");
    EXPECT_EQ(message.contentPart("none@x"), nullptr);
}

// A part reads here as the extension reads it (both go through the shared charset reading).
TEST(MailMessageTest, ReadsCharsetsAsTheExtensionDoes) {
    struct Case {
        const char* charset;
        QByteArray bytes;
        const char* shown;
    } cases[] = {
        {"utf-8", "\x93Se\xF1or\x94 \x80", "\xE2\x80\x9CSe\xC3\xB1or\xE2\x80\x9D \xE2\x82\xAC"},
        {"unicode-1-1-utf-8", "\xC2\xA1Gracias!", "\xC2\xA1Gracias!"},
        {"\" utf-8 \"",
         "ma\xC3\xB1"
         "ana",
         "ma\xC3\xB1"
         "ana"},
        {"x-utf8",
         "ma\xC3\xB1"
         "ana",
         "ma\xC3\xB1"
         "ana"},
        {"latin1",
         "\x93"
         "caf\xE9\x94",
         "\xE2\x80\x9C"
         "caf\xC3\xA9\xE2\x80\x9D"},
        {"us-ascii", "\x80 5", "\xE2\x82\xAC 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        const MailMessage message = MailMessage::parse(
            QByteArray("Content-Type: text/plain; charset=") + c.charset + "\r\n\r\n" + c.bytes);
        EXPECT_EQ(message.body.toStdString(), c.shown);
    }
}

// Mail shows a part as the extension reads it for translation, whatever names its charset: one
// stray byte costs only itself, an unlabelled part reads as UTF-8 when it is, RFC 2231's forms
// and an HTML part's own meta are read.
TEST(MailMessageTest, ReadsAPartAsTheExtensionDoesWhateverNamesItsCharset) {
    const QByteArray spanish =
        "Hola Juan, quer\xC3\xAD"
        "a saber si est\xC3\xA1s disponible ma\xC3\xB1"
        "ana.";
    const QByteArray russian = "\xD0\x9F\xD1\x80\xD0\xBE\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C";
    struct Case {
        const char* name;
        QByteArray message;
        QByteArray shown;
    } cases[] = {
        {"UTF-8 with an emoji and a stray byte",
         "Content-Type: text/plain; charset=utf-8\r\n\r\n" + spanish + " \xF0\x9F\x98\x80 \xFF",
         spanish + " \xF0\x9F\x98\x80 \xC3\xBF"},
        {"Russian HTML with one invalid sequence",
         "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: "
         "quoted-printable\r\n\r\n<p>=D0=9F=D1=80=D0=BE=D1=84=D0=B8=D0=BB=D1=8C =D1=66</p>",
         "<p>" + russian + " \xC3\x91" + "f</p>"},
        {"Windows-1252 mislabelled UTF-8",
         "Content-Type: text/plain; charset=utf-8\r\n\r\nse\xF1or", "se\xC3\xB1or"},
        {"no charset", "Content-Type: text/plain\r\n\r\n" + spanish, spanish},
        {"an RFC 2231 charset",
         "Content-Type: text/plain; charset*=utf-8''koi8-r\r\n\r\n\xF0\xD2\xCF\xC6\xC9\xCC\xD8",
         russian},
        {"HTML labelled by its meta",
         "Content-Type: text/html\r\n\r\n<meta "
         "charset=windows-1251><p>\xCF\xF0\xEE\xF4\xE8\xEB\xFC",
         "<meta charset=windows-1251><p>" + russian},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MailMessage::parse(c.message).body.toStdString(), c.shown.toStdString());
    }
}

}  // namespace
}  // namespace tolvane
