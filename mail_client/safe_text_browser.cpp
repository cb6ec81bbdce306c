/*
 * Answers each resource request from the URL alone: a data: URL is decoded in place, and other
 * schemes get a placeholder or nothing. The base class's loadResource(), which would look for
 * files, is never called.
 */
#include "mail_client/safe_text_browser.h"

#include <QByteArray>
#include <QImage>
#include <QTextDocument>
#include <QUrl>

namespace tolvane::mail_client {

SafeTextBrowser::SafeTextBrowser(QWidget* parent) : QTextBrowser(parent) {
    // With this off, a click only emits anchorClicked(); otherwise the browser would replace the
    // message with the link's target.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

QVariant SafeTextBrowser::loadResource(int type, const QUrl& name) {
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0) {
        // A blocked image is an empty space, not a broken-image symbol.
        if (type == QTextDocument::ImageResource) {
            QImage blank(1, 1, QImage::Format_ARGB32);
            blank.fill(Qt::transparent);
            return blank;
        }
        return {};
    }
    // data:[<type>][;base64],<payload>
    const QByteArray url = name.toEncoded();
    const qsizetype comma = url.indexOf(',');
    if (comma < 0) return {};
    // Position 5 is just past "data:", so "data:image/png;base64,AAAA" gives the header
    // "image/png;base64". Percent escapes are undone before base64, whose "+" and "=" may arrive
    // escaped.
    const QByteArray header = url.mid(5, comma - 5);
    const QByteArray payload = QByteArray::fromPercentEncoding(url.mid(comma + 1));
    const QByteArray bytes = header.endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
    if (type == QTextDocument::ImageResource) {
        QImage image;
        if (image.loadFromData(bytes)) return image;
        return {};
    }
    return bytes;
}

}  // namespace tolvane::mail_client
