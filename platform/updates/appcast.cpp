/*
 * Reads an RSS update feed and picks the item to offer a given installed version. The parser walks
 * the XML once, fills one item at a time and keeps it at its closing tag if it is complete.
 * Parsing and selection share one strict reading of version strings, so an item that passes the
 * parser can also be compared. Problems with the feed as a whole are reported in the result's
 * error, while an incomplete item is dropped silently.
 */
#include "platform/updates/appcast.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

namespace tolvane::Appcast {
namespace {

// Elements and attributes are matched by this exact string, whatever prefix the feed binds to it.
constexpr const char* kNamespace = "https://tolvane.app/xml/updates";

// Splits a dotted version into numbers, so "1.10" gives {1, 10}. Empty parts, as in "1..2" or
// "1.", and suffixes such as "-beta" make the whole version unreadable.
std::optional<std::vector<uint64_t>> versionComponents(const std::string& version) {
    if (version.empty() || version.size() > 64) return std::nullopt;
    std::vector<uint64_t> parts;
    uint64_t value = 0;
    size_t digits = 0;
    // The added dot makes the loop store the last part like the others.
    for (char c : version + ".") {
        if (c == '.') {
            if (digits == 0) return std::nullopt;
            parts.push_back(value);
            value = 0;
            // A tenth digit in a part falls through to the refusal below, which keeps `value` far
            // from overflow.
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 9) {
            value = value * 10 + static_cast<uint64_t>(c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    return parts;
}

std::optional<uint64_t> parseLength(const QString& text) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || text.isEmpty() || text.startsWith('+') || text.startsWith('-')) return std::nullopt;
    return static_cast<uint64_t>(value);
}

}  // namespace

// Compares part by part as numbers, giving -1, 0 or 1, or nothing if either version is unreadable.
// "1.10" is above "1.9" because 10 > 9.
std::optional<int> compareVersions(const std::string& a, const std::string& b) {
    auto left = versionComponents(a);
    auto right = versionComponents(b);
    if (!left || !right) return std::nullopt;
    const size_t count = std::max(left->size(), right->size());
    for (size_t i = 0; i < count; ++i) {
        // The shorter version is padded with zeros, so "1.2" equals "1.2.0".
        const uint64_t l = i < left->size() ? (*left)[i] : 0;
        const uint64_t r = i < right->size() ? (*right)[i] : 0;
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}

AppcastParseResult parse(std::string_view xml) {
    AppcastParseResult result;
    QXmlStreamReader reader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
    bool sawRSS = false;
    std::optional<AppcastItem> item;
    bool itemHasEnclosure = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isDTD()) {
            // A feed has no use for declarations, and entities are a way to blow it up.
            result.error = "feed holds a document type declaration";
            return result;
        }
        if (reader.isStartElement()) {
            const auto name = reader.name();
            const bool ours = reader.namespaceUri() == QLatin1String(kNamespace);
            if (!sawRSS) {
                if (name != QLatin1String("rss") || !reader.namespaceUri().isEmpty()) {
                    result.error = "not an RSS feed";
                    return result;
                }
                // The first element must be a plain rss root; later elements skip this check.
                sawRSS = true;
            } else if (name == QLatin1String("item") && reader.namespaceUri().isEmpty()) {
                item = AppcastItem{};
                itemHasEnclosure = false;
            } else if (item && !ours && name == QLatin1String("title")) {
                // Reading the text moves the reader to the element's end tag; a child element
                // inside it raises a reader error, which fails the whole feed.
                item->title = reader.readElementText().toStdString();
            } else if (item && ours && name == QLatin1String("version")) {
                item->version = reader.readElementText().trimmed().toStdString();
            } else if (item && !ours && name == QLatin1String("enclosure")) {
                const auto attributes = reader.attributes();
                item->archiveURL = attributes.value("url").toString().toStdString();
                auto length = parseLength(attributes.value("length").toString());
                item->length = length.value_or(0);
                item->edSignature =
                    attributes.value(kNamespace, "edSignature").toString().trimmed().toStdString();
                // If an item has several enclosures, the last one read decides all these fields.
                itemHasEnclosure = length.has_value();
            }
        } else if (reader.isEndElement() && item && reader.name() == QLatin1String("item") &&
                   reader.namespaceUri().isEmpty()) {
            // An item is usable only whole: a version we can compare, an archive with its size
            // and signature.
            if (itemHasEnclosure && versionComponents(item->version) && !item->archiveURL.empty() &&
                item->length > 0 && !item->edSignature.empty())
                result.items.push_back(*item);
            item.reset();
        }
    }
    // An error late in the document also discards the items gathered before it.
    if (reader.hasError()) {
        result.items.clear();
        result.error = "feed is not well-formed XML: " + reader.errorString().toStdString();
    } else if (!sawRSS) {
        result.error = "not an RSS feed";
    }
    return result;
}

// Returns the highest version above the current one, or nothing when none is newer or the current
// version is unreadable.
std::optional<AppcastItem> bestUpdate(const std::vector<AppcastItem>& items,
                                      const std::string& currentVersion) {
    std::optional<AppcastItem> best;
    for (const auto& item : items) {
        auto newer = compareVersions(item.version, currentVersion);
        if (!newer || *newer <= 0) continue;
        // The strict comparison keeps the earlier item when two versions are equal.
        if (!best || compareVersions(item.version, best->version).value_or(0) > 0) best = item;
    }
    return best;
}

}  // namespace tolvane::Appcast
