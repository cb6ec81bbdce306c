#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tolvane::mail_client {

// What the window shows of one message: its headers decoded for display and the body part a
// reader sees (HTML preferred over plain text in an alternative). Built from raw bytes that may be
// anything: every malformed piece falls back to something readable, never to a failure.
struct MailMessage {
    enum class BodyKind { html, plain, none };

    // A part the body can name with a cid: URL (an inline image, a style sheet).
    struct ContentPart {
        QString contentId;       // the Content-ID without its angle brackets
        QByteArray contentType;  // "image/png"; text types with their charset
        QByteArray bytes;        // transfer encoding undone
    };

    // Decoded for display; a field of more than 64 KiB is read that far and ends in an ellipsis.
    QString subject;
    QString from;
    QString to;
    QString dateText;  // the Date header as written
    QDateTime date;    // invalid when the header does not parse
    BodyKind bodyKind = BodyKind::none;
    QString body;
    QList<ContentPart> contentParts;

    // The part with this Content-ID, or none.
    const ContentPart* contentPart(const QString& contentId) const;

    static MailMessage parse(const QByteArray& bytes);
    // Only the header's fields (subject, sender, recipients, date): what the message list shows.
    static MailMessage parseHeader(const QByteArray& bytes);
};

// A header value with its encoded words (=?charset?B|Q?...?=) decoded; other bytes read as UTF-8.
QString decodeHeaderValue(const QByteArray& raw);

// Bytes of a text part in a named charset, read as the extension reads them: labels by the
// WHATWG list; UTF-8 that is not well-formed, ASCII with eight-bit bytes and unknown labels as
// UTF-8 when well-formed, else Windows-1252.
QString decodeText(const QByteArray& bytes, const QByteArray& charset);

}  // namespace tolvane::mail_client
