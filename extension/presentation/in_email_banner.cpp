/*
 * Builds a self-contained HTML banner and splices it into the HTML part of a message. apply picks
 * the part to show, insert puts the block at insertionIndex unless the marker is already there,
 * and html assembles the block from the escaped sentence, the localized hint and two images drawn
 * as PNG data URIs. The images and the icon are drawn on first use and kept, so a drawing that
 * failed stays empty for the rest of the run. apply returns either the complete new message or
 * none.
 */
#include "extension/presentation/in_email_banner.h"

#include <algorithm>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QSvgRenderer>

#include "extension/mime/lossless_mime_object.h"
#include "extension/presentation/banner_texts.h"

namespace tolvane {

namespace {

// Makes plain text fit for element content. Quotes stay as they are, so the result does not suit
// an attribute value.
std::string escapeText(std::string text) {
    const auto replaceAll = [&text](std::string_view from, std::string_view to) {
        // The search resumes behind the replacement: "&amp;" itself holds "&", so looking again
        // from the same place would never end.
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    // The ampersand must go first. "a<b" becomes "a&lt;b"; were "<" replaced before "&", the new
    // entity would be escaped again into "a&amp;lt;b".
    replaceAll("&", "&amp;");
    replaceAll("<", "&lt;");
    replaceAll(">", "&gt;");
    return text;
}

// Each declaration of an inline style made important: an inline important declaration wins over
// every rule of a style sheet, so the message's own styles cannot restyle or hide the banner.
std::string important(std::string_view declarations) {
    // The text is cut at every semicolon, so no value may hold one itself. "width:20px;
    // height:20px;" becomes "width:20px !important; height:20px !important;". Blanks after the
    // last semicolon would count as one more declaration and leave a stray "!important".
    std::string out;
    std::size_t start = 0;
    while (start < declarations.size()) {
        // Without a further semicolon find gives npos; the clamp then takes the rest of the text
        // as the last declaration, and start ends up past the end, which stops the loop.
        const std::size_t semicolon = std::min(declarations.find(';', start), declarations.size());
        out.append(declarations.substr(start, semicolon - start));
        out += " !important;";
        start = semicolon + 1;
    }
    return out;
}

// Encodes the image in memory, without a temporary file. None covers a null image, a failed
// encoding and an empty result alike.
std::optional<std::string> pngBase64(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png.toBase64().toStdString();
}

// Draws the SVG scaled into target, given in pixels of the new image; a target smaller than size
// leaves a margin.
std::optional<QImage> renderSvg(const QString& resource, QSize size, QRectF target) {
    QSvgRenderer renderer(resource);
    if (!renderer.isValid()) return std::nullopt;
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull()) return std::nullopt;
    // A new QImage has uninitialised pixels, so without this fill leftover memory would show
    // around the drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, target);
    // The returned value is built while the painter still exists, so painting is ended explicitly
    // first.
    painter.end();
    return image;
}

// A missing PNG gives no element at all instead of a broken image, and the banner is still written
// without it.
std::string imageElement(const std::optional<std::string>& base64, const char* before,
                         const std::string& after) {
    if (!base64) return {};
    return std::string(before) + *base64 + after;
}

}  // namespace

namespace InEmailBanner {

// html writes this comment at the top of the block and insert searches for exactly these bytes. If
// it is changed, messages that carry the earlier text are no longer recognised and get a second
// banner.
const std::string& marker() {
    static const std::string value = "<!-- tolvane-banner -->";
    return value;
}

const std::string& markImageHTML() {
    static const std::string value = [] {
        const std::optional<QImage>& icon = TolvaneBrand::icon();
        if (!icon) return std::string();
        // Drawn at 40 pixels and shown at 20, so it stays sharp on double-density screens.
        QImage mark(40, 40, QImage::Format_ARGB32);
        mark.fill(Qt::transparent);
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scales the icon, drawn at 128 by 128, down to the whole 40-pixel square; the smooth
        // transform hint set above applies to this step.
        painter.drawImage(QRectF(0, 0, 40, 40), *icon);
        painter.end();
        return imageElement(pngBase64(mark),
                            "<img class=\"tolvane-banner-mark\" src=\"data:image/png;base64,",
                            "\" alt=\"\" aria-hidden=\"true\" width=\"20\" height=\"20\" style=\"" +
                                important("all: initial; display:block; flex-shrink:0; width:20px; "
                                          "height:20px; margin-top:-1px;") +
                                "\" />");
    }();
    return value;
}

// The symbol fills 42 of the 48 pixels, leaving 3 on each side. Shown at 18 pixels, that margin is
// about 1.1 pixels wide.
const std::string& iconImageHTML() {
    static const std::string value = [] {
        std::optional<QImage> symbol =
            renderSvg(QStringLiteral(":/tolvane/icons/extension-symbol.svg"), QSize(48, 48),
                      QRectF(3, 3, 42, 42));
        if (!symbol) return std::string();
        // Tints the symbol's pixels mid-grey and leaves the transparent ones transparent.
        QPainter painter(&*symbol);
        // Must be set before the fill: this mode paints only as far as the existing pixels are
        // opaque, while the default mode would turn the whole square grey.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(QRect(0, 0, 48, 48), QColor::fromRgbF(0.45f, 0.45f, 0.45f, 1.0f));
        painter.end();
        return imageElement(pngBase64(*symbol),
                            "<img class=\"tolvane-banner-icon\" src=\"data:image/png;base64,",
                            "\" alt=\"\" aria-hidden=\"true\" width=\"18\" height=\"18\" "
                            "style=\"" +
                                important("display:inline-block; vertical-align:-4px;") + "\" />");
    }();
    return value;
}

// Takes the sentence as plain text and escapes it here. The close control works through the
// element order: the label toggles the hidden checkbox, and the "+" selectors reach the banner
// only while it directly follows that checkbox. Putting an element between the two would stop the
// control from hiding it.
std::string html(const std::string& sentence) {
    // Every inline declaration is important, so no rule of the message's own style sheets, even
    // an important one, restyles or hides the block. What the block's own rules still change
    // (the close control hides it, a dark appearance recolours it) goes through custom
    // properties, which "all" leaves alone; a sender's rule on them loses to the more specific
    // rule of the block's style element.
    const std::string lines[] = {
        marker(),
        "<style type=\"text/css\">",
        "  #tolvane-banner-dismiss + #tolvane-banner { --tolvane-banner-display: block !important; "
        "} #tolvane-banner-dismiss:checked + #tolvane-banner { --tolvane-banner-display: none "
        "!important; }",
        "  @media (prefers-color-scheme: dark) {",
        "    #tolvane-banner { --tolvane-banner-background: #2c2c2e !important; "
        "--tolvane-banner-color: #f2f2f7 !important; }",
        "    #tolvane-banner .tolvane-banner-close { --tolvane-banner-close-background: #3a3a3c "
        "!important; --tolvane-banner-close-color: #aeaeb2 !important; }",
        "    #tolvane-banner .tolvane-banner-icon { filter: brightness(1.8) !important; }",
        "  }",
        "</style>",
        "<input id=\"tolvane-banner-dismiss\" type=\"checkbox\" style=\"display:none "
        "!important;\" />",
        "<div id=\"tolvane-banner\" style=\"" +
            important("all: initial; display:var(--tolvane-banner-display, block); "
                      "box-sizing:border-box; width:100%; padding:8px 8px 8px 10px; "
                      "margin:0 0 10px 0; background:var(--tolvane-banner-background, #f2f2f7); "
                      "border-radius:12px; "
                      "font-family:-apple-system,BlinkMacSystemFont,'Helvetica Neue',Helvetica,"
                      "Arial,sans-serif; font-size:13px; line-height:1.35; "
                      "color:var(--tolvane-banner-color, #1d1d1f);") +
            "\">",
        "  <div style=\"" +
            important("all: initial; display:flex; align-items:flex-start; "
                      "justify-content:space-between; gap:10px; font-family:inherit; "
                      "font-size:inherit; line-height:inherit; color:inherit;") +
            "\">",
        "    " + markImageHTML(),
        "    <div style=\"" +
            important("all: initial; display:block; flex:1 1 auto; font-family:inherit; "
                      "font-size:inherit; line-height:inherit; color:inherit;") +
            "\">",
        "      <div style=\"" +
            important("all: initial; display:block; font-family:inherit; font-size:inherit; "
                      "line-height:inherit; color:inherit; font-weight:600;") +
            "\">" + escapeText(sentence) + "</div>",
        "      <div style=\"" +
            important("all: initial; display:block; font-family:inherit; font-size:12px; "
                      "line-height:inherit; color:inherit; opacity:0.7;") +
            //: First half of the in-email banner's hint, followed by the extension icon and the
            //: second half.
            "\">" +
            escapeText(BannerTexts::localized("To change translation options, click the ")) +
            //: Second half of the in-email banner's hint, after the extension icon (starts with a
            //: space).
            iconImageHTML() +
            escapeText(BannerTexts::localized(" icon at the top of the message")) + "</div>",
        "    </div>",
        "    <label class=\"tolvane-banner-close\" for=\"tolvane-banner-dismiss\" "
        "role=\"button\" aria-label=\"Hide banner\" title=\"Hide\" style=\"" +
            important("all: initial; display:inline-flex; align-items:center; "
                      "justify-content:center; flex-shrink:0; width:22px; height:22px; "
                      "border-radius:999px; "
                      "background:var(--tolvane-banner-close-background, #e5e5ea); "
                      "color:var(--tolvane-banner-close-color, #6e6e73); cursor:pointer; "
                      "font-family:inherit; font-size:14px; line-height:1; user-select:none;") +
            "\">×</label>",
        "  </div>",
        "</div>",
    };
    std::string block;
    // The size is only a hint that saves reallocations; a longer sentence or translation still
    // fits, as the string grows.
    block.reserve(1800 + markImageHTML().size() + iconImageHTML().size());
    for (const std::string& line : lines) {
        // Line breaks go between the lines only, so the message's own text follows directly after
        // the closing tag.
        if (!block.empty()) block += '\n';
        block += line;
    }
    return block;
}

// The position is computed on the text before the banner is added, and the text on both sides of
// it is copied unchanged.
std::string insert(const std::string& sentence, const std::string& htmlText) {
    // The marker counts wherever it stands in the text. The unchanged return value is also how
    // apply learns that nothing was added.
    if (htmlText.find(marker()) != std::string::npos) return htmlText;
    const size_t at = insertionIndex(htmlText);
    return htmlText.substr(0, at) + html(sentence) + htmlText.substr(at);
}

std::optional<std::string> apply(const std::string& sentence, std::string_view message,
                                 std::shared_ptr<LosslessMime> parsed) {
    const std::shared_ptr<LosslessMime> document =
        parsed ? std::move(parsed) : LosslessMime::initInPlace(message);
    if (!document) return std::nullopt;
    const std::optional<int64_t> index = document->preferredRenderableTextPartIndex(true);
    if (!index) return std::nullopt;
    const auto info = document->textPartInfo(*index);
    // The part preferred for display can be plain text, where the banner's markup would be shown
    // as literal characters.
    if (!info || info->contentType != LosslessMime::TextPartInfo::ContentType::textHtml)
        return std::nullopt;
    const std::optional<std::string> text = document->textPartUTF8(*index);
    if (!text) return std::nullopt;
    const std::string updated = insert(sentence, *text);
    // A newly inserted block holds at least the marker, so equal texts mean that the banner was
    // already there and the message needs no rewriting.
    if (updated == *text) return std::nullopt;
    if (!document->setTextPartUTF8(*index, updated, true, true).ok()) return std::nullopt;
    // By now the banner is written into the document, including one passed in by the caller, even
    // if serialising fails and none is returned.
    const auto bytes = document->serialize();
    if (!bytes) return std::nullopt;
    // Copies the bytes into a string of its own, so the result outlives the document and its
    // serialised buffer.
    return std::string(bytes->view());
}

}  // namespace InEmailBanner

namespace TolvaneBrand {

// Drawn once at 128 by 128 pixels and shared by reference; markImageHTML scales it down from
// there.
const std::optional<QImage>& icon() {
    // The application icon is compiled into the library, so it is found from the build tree and
    // from an installation alike.
    static const std::optional<QImage> value = renderSvg(
        QStringLiteral(":/tolvane/icons/tolvane.svg"), QSize(128, 128), QRectF(0, 0, 128, 128));
    return value;
}

}  // namespace TolvaneBrand

}  // namespace tolvane
