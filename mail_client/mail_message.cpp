#include "mail_client/mail_message.h"

#include "mail_client/mail_date.h"
#include "mail_client/shown_header.h"
#include "platform/foundation/charsets/charset_labels.h"
#include "platform/foundation/charsets/charset_parameter.h"
#include "platform/foundation/charsets/html_meta_charset.h"

#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cctype>
#include <optional>
#include <utility>

namespace tolvane::mail_client {
namespace {

// Deeper nesting than this is not a real message; the rest is left unread.
constexpr int kMaximumNesting = 16;

struct Entity {
    QList<std::pair<QByteArray, QByteArray>> headers;  // lower-cased name, unfolded value
    QByteArray body;

    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers) {
            if (key == name) return value;
        }
        return {};
    }
};

struct ContentType {
    QByteArray type = "text/plain";
    QByteArray charset;
    QByteArray boundary;
};

// Where the header ends: the first empty line, "\r\n\r\n" or "\n\n", whichever comes first;
// -1 when there is none. Found from line break to line break, which the search for a short
// string byte by byte would make several times slower on a header of megabytes.
qsizetype headerEndIn(const QByteArray& bytes, qsizetype* bodyStart) {
    const qsizetype size = bytes.size();
    for (qsizetype lf = bytes.indexOf('\n'); lf >= 0; lf = bytes.indexOf('\n', lf + 1)) {
        if (lf >= 1 && bytes[lf - 1] == '\r' && lf + 2 < size && bytes[lf + 1] == '\r' &&
            bytes[lf + 2] == '\n') {
            *bodyStart = lf + 3;
            return lf - 1;
        }
        if (lf + 1 < size && bytes[lf + 1] == '\n') {
            *bodyStart = lf + 2;
            return lf;
        }
    }
    *bodyStart = size;
    return -1;
}

Entity splitEntity(const QByteArray& bytes) {
    Entity entity;
    qsizetype bodyStart = 0;
    const qsizetype headerEnd = headerEndIn(bytes, &bodyStart);
    if (bytes.startsWith("\r\n") || bytes.startsWith("\n")) {  // no headers at all
        entity.body = bytes.mid(bytes.startsWith("\r\n") ? 2 : 1);
        return entity;
    }
    // Read in place: a header may be megabytes long, and each copy of it costs every step onto
    // the message.
    const QByteArrayView head =
        headerEnd >= 0 ? QByteArrayView(bytes).first(headerEnd) : QByteArrayView(bytes);
    entity.body = bytes.mid(bodyStart);
    for (qsizetype start = 0; start < head.size();) {
        qsizetype end = head.indexOf('\n', start);
        if (end < 0) end = head.size();
        QByteArrayView line = head.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        if ((line[0] == ' ' || line[0] == '\t') && !entity.headers.isEmpty()) {
            QByteArray& value = entity.headers.last().second;
            value += ' ';
            value += line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        entity.headers.append({line.first(colon).trimmed().toByteArray().toLower(),
                               line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return entity;
}

QByteArray unquote(QByteArray value) {
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
        value = value.mid(1, value.size() - 2);
        value.replace("\\\"", "\"");
    }
    return value;
}

ContentType parseContentType(const QByteArray& raw) {
    ContentType result;
    if (raw.trimmed().isEmpty()) return result;
    const QList<QByteArray> pieces = raw.split(';');
    QByteArray type = pieces.first().trimmed().toLower();
    if (type.contains('/')) result.type = type;
    // The charset as the extension reads it, RFC 2231's forms included (charset*=utf-8''utf-8).
    charsets::CharsetParameter charset;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        qsizetype equals = pieces[i].indexOf('=');
        if (equals <= 0) continue;
        const QByteArray name = pieces[i].left(equals).trimmed().toLower();
        const QByteArray value = unquote(pieces[i].mid(equals + 1));
        charset.offer(name.toStdString(), value.toStdString());
        if (name == "boundary") result.boundary = value;
    }
    result.charset = QByteArray::fromStdString(charset.value()).toLower();
    return result;
}

QByteArray decodeQuotedPrintable(const QByteArray& input, bool headerForm) {
    QByteArray out;
    out.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
        char c = input[i];
        if (headerForm && c == '_') {
            out += ' ';
        } else if (c == '=') {
            if (i + 1 < input.size() && input[i + 1] == '\n') {
                i += 1;
            } else if (i + 2 < input.size() && input[i + 1] == '\r' && input[i + 2] == '\n') {
                i += 2;
            } else if (i + 2 < input.size() &&
                       std::isxdigit(static_cast<unsigned char>(input[i + 1])) &&
                       std::isxdigit(static_cast<unsigned char>(input[i + 2]))) {
                out += static_cast<char>(input.mid(i + 1, 2).toInt(nullptr, 16));
                i += 2;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray decodeTransfer(const QByteArray& body, const QByteArray& encoding) {
    const QByteArray name = encoding.trimmed().toLower();
    if (name == "base64") {
        return QByteArray::fromBase64(body, QByteArray::Base64Encoding);
    }
    if (name == "quoted-printable") return decodeQuotedPrintable(body, false);
    return body;
}

QList<QByteArray> splitMultipart(const QByteArray& body, const QByteArray& boundary) {
    QList<QByteArray> parts;
    if (boundary.isEmpty()) return parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype position = 0;
    qsizetype partStart = -1;
    while (position <= body.size()) {
        qsizetype lineEnd = body.indexOf('\n', position);
        if (lineEnd < 0) lineEnd = body.size();
        QByteArray line = body.mid(position, lineEnd - position);
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith(delimiter)) {
            const QByteArray rest = line.mid(delimiter.size()).trimmed();
            if (rest.isEmpty() || rest == "--") {
                if (partStart >= 0) {
                    // The line break before a delimiter belongs to the delimiter.
                    qsizetype end = position;
                    if (end > partStart && body[end - 1] == '\n') --end;
                    if (end > partStart && body[end - 1] == '\r') --end;
                    parts.append(body.mid(partStart, end - partStart));
                }
                if (rest == "--") return parts;
                partStart = lineEnd + 1;
            }
        }
        position = lineEnd + 1;
    }
    if (partStart >= 0 && partStart < body.size()) parts.append(body.mid(partStart));
    return parts;
}

bool isAttachment(const Entity& entity) {
    return entity.header("content-disposition").trimmed().toLower().startsWith("attachment");
}

// The encoding an HTML part that names no charset names in its own meta, as the extension and
// browsers read it (none after a UTF-8 byte-order mark, which comes first).
QByteArray htmlMetaCharset(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return {};
    const std::optional<charsets::Encoding> encoding = charsets::prescanHtmlEncoding(
        reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    return encoding
               ? QByteArray(encoding->name.data(), static_cast<qsizetype>(encoding->name.size()))
               : QByteArray();
}

// The part a reader sees, searched depth first; HTML wins within an alternative.
bool findBody(const Entity& entity, int depth, MailMessage& message) {
    if (depth > kMaximumNesting) return false;
    const ContentType type = parseContentType(entity.header("content-type"));
    if (type.type.startsWith("multipart/")) {
        QList<Entity> children;
        for (const QByteArray& part : splitMultipart(entity.body, type.boundary)) {
            children.append(splitEntity(part));
        }
        if (type.type == "multipart/alternative") {
            // Each child is read once (nested alternatives must not multiply the work): the
            // last HTML one wins, else the last readable one.
            std::optional<MailMessage> fallback;
            for (auto it = children.crbegin(); it != children.crend(); ++it) {
                MailMessage candidate;
                if (!findBody(*it, depth + 1, candidate)) continue;
                if (candidate.bodyKind == MailMessage::BodyKind::html) {
                    fallback = candidate;
                    break;
                }
                if (!fallback) fallback = candidate;
            }
            if (!fallback) return false;
            message.bodyKind = fallback->bodyKind;
            message.body = fallback->body;
            return true;
        }
        for (const Entity& child : children) {
            if (!isAttachment(child) && findBody(child, depth + 1, message)) return true;
        }
        return false;
    }
    if (type.type != "text/plain" && type.type != "text/html") return false;
    const QByteArray bytes =
        decodeTransfer(entity.body, entity.header("content-transfer-encoding"));
    message.bodyKind =
        type.type == "text/html" ? MailMessage::BodyKind::html : MailMessage::BodyKind::plain;
    message.body = decodeText(bytes, type.charset.isEmpty() && type.type == "text/html"
                                         ? htmlMetaCharset(bytes)
                                         : type.charset);
    return true;
}

// Every leaf part that carries a Content-ID, attachments included (a body may show those too).
void collectContentParts(const Entity& entity, int depth, QList<MailMessage::ContentPart>& parts) {
    if (depth > kMaximumNesting) return;
    const ContentType type = parseContentType(entity.header("content-type"));
    if (type.type.startsWith("multipart/")) {
        for (const QByteArray& part : splitMultipart(entity.body, type.boundary)) {
            collectContentParts(splitEntity(part), depth + 1, parts);
        }
        return;
    }
    QByteArray id = entity.header("content-id").trimmed();
    if (id.startsWith('<') && id.endsWith('>')) id = id.mid(1, id.size() - 2).trimmed();
    if (id.isEmpty()) return;
    MailMessage::ContentPart part;
    part.contentId = QString::fromLatin1(id);
    part.contentType = type.type;
    if (type.type.startsWith("text/") && !type.charset.isEmpty()) {
        part.contentType += "; charset=" + type.charset;
    }
    part.bytes = decodeTransfer(entity.body, entity.header("content-transfer-encoding"));
    parts.append(std::move(part));
}

}  // namespace

const MailMessage::ContentPart* MailMessage::contentPart(const QString& contentId) const {
    for (const ContentPart& part : contentParts) {
        if (part.contentId == contentId) return &part;
    }
    return nullptr;
}

QString decodeText(const QByteArray& bytes, const QByteArray& charset) {
    // The labels and the fallback are the extension's own (platform/foundation/charsets), so
    // that a part reads the same here as in the translation.
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const auto size = static_cast<size_t>(bytes.size());
    const auto fallback = [&] {
        return QString::fromStdString(charsets::readUtf8OrWindows1252(data, size).utf8);
    };
    const std::string label = charsets::normalizedLabel(charset.toStdString());
    if (label.empty() || charsets::isAsciiLabel(label)) return fallback();
    const std::optional<charsets::Encoding> encoding = charsets::encodingForLabel(label);
    if (encoding && encoding->isUtf8()) return fallback();
    if (encoding && encoding->isWindows1252())
        return QString::fromStdString(charsets::windows1252ToUtf8(data, size));
    const std::string name = encoding ? std::string(encoding->name) : label;
    if (name.find('/') == std::string::npos) {
        QStringDecoder decoder(name.c_str());
        if (decoder.isValid()) return decoder.decode(bytes);
    }
    return fallback();
}

QString decodeHeaderValue(const QByteArray& raw) {
    static const QRegularExpression encodedWord(
        QStringLiteral("=\\?([^?\\s]+)\\?([bBqQ])\\?([^?\\s]*)\\?="));
    // Work in Latin-1 so that every byte survives as one character; undecoded stretches are read
    // as UTF-8 afterwards.
    const QString text = QString::fromLatin1(raw);
    QString result;
    qsizetype position = 0;
    bool previousWasEncoded = false;
    auto it = encodedWord.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString between = text.mid(position, match.capturedStart() - position);
        // Whitespace between two encoded words is not part of the text.
        if (!(previousWasEncoded && between.trimmed().isEmpty())) {
            result += decodeText(between.toLatin1(), "utf-8");
        }
        const QByteArray charset = match.captured(1).toLatin1().split('*').first();
        const QByteArray payload = match.captured(3).toLatin1();
        const QByteArray bytes =
            match.captured(2).compare(QLatin1String("b"), Qt::CaseInsensitive) == 0
                ? QByteArray::fromBase64(payload)
                : decodeQuotedPrintable(payload, true);
        result += decodeText(bytes, charset);
        position = match.capturedEnd();
        previousWasEncoded = true;
    }
    result += decodeText(text.mid(position).toLatin1(), "utf-8");
    return result.simplified();
}

namespace {

// The window shows at most kLongestShownTip characters of a field; a field longer than this many
// bytes (what encoded words and folding spend on that many characters, many times over) is read
// only this far, so that showing a message whose field is a megabyte long costs what an ordinary
// one does. The ellipsis says that the rest was left out.
constexpr qsizetype kLongestReadField = 64 * 1024;
static_assert(kLongestReadField >= 16 * kLongestShownTip);

template <typename Read>
QString readForShowing(const QByteArray& raw, Read read) {
    if (raw.size() <= kLongestReadField) return read(raw);
    return read(raw.left(kLongestReadField)) + QChar(0x2026);
}

void readHeader(const Entity& entity, MailMessage& message) {
    message.subject = readForShowing(entity.header("subject"), decodeHeaderValue);
    message.from = readForShowing(entity.header("from"), decodeHeaderValue);
    message.to = readForShowing(entity.header("to"), decodeHeaderValue);
    const QByteArray date = entity.header("date");
    message.dateText = readForShowing(
        date, [](const QByteArray& raw) { return QString::fromLatin1(raw).simplified(); });
    message.date = readMailDate(date);
}

}  // namespace

MailMessage MailMessage::parseHeader(const QByteArray& bytes) {
    MailMessage message;
    readHeader(splitEntity(bytes), message);
    return message;
}

MailMessage MailMessage::parse(const QByteArray& bytes) {
    MailMessage message;
    const Entity entity = splitEntity(bytes);
    readHeader(entity, message);
    findBody(entity, 0, message);
    collectContentParts(entity, 0, message.contentParts);
    return message;
}

}  // namespace tolvane::mail_client
