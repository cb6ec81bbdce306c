#include "extension/language/translators/html_raw_text.h"

#include "extension/language/translators/html_tokenizer.h"
#include "extension/visible_text/html_markup.h"

#include <string>

namespace tolvane::HtmlTranslator {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool containsIgnoringCase(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && lower(text[i + k]) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

// The first "</name" (any case) at or after `from` that is followed by white space, "/", ">" or
// the end of the text: a conservative test for text that is to be written into raw text.
std::size_t findEndTag(std::string_view html, std::string_view name, std::size_t from) {
    for (std::size_t hit = html.find("</", from); hit != std::string_view::npos;
         hit = html.find("</", hit + 1)) {
        if (HtmlTextTransformer::isTagNamed(html, hit + 2, name)) return hit;
    }
    return std::string_view::npos;
}

// Whether a start or end tag is the element `name`. The tokenizer's name stops at the first
// character that is neither a letter nor a digit, but "<xmp-a>" or "<svg.x>" is another element
// to a browser, whose text is read as any other.
bool isElement(const Token& tag, std::string_view name) {
    std::size_t at = 1;
    while (at < tag.raw.size() && tag.raw[at] == '/') ++at;
    return HtmlTextTransformer::isTagNamed(tag.raw, at, name);
}

}  // namespace

std::vector<RawStretch> rawStretches(std::string_view html) {
    std::vector<RawStretch> stretches;
    // Most mail holds none of these: a cheap look first.
    if (!containsIgnoringCase(html, "xmp") && !containsIgnoringCase(html, "plaintext") &&
        !containsIgnoringCase(html, "<![cdata[")) {
        return stretches;
    }
    const std::vector<Token> tokens = tokenize(html, {}, {}, 0);
    int foreignDepth = 0;  // open <svg> and <math> elements
    std::size_t offset = 0;
    std::size_t skipUntil = 0;  // tokens inside a stretch already taken
    for (const Token& token : tokens) {
        const std::size_t start = offset;
        offset += token.raw.size();
        if (start < skipUntil) continue;
        if (token.kind == Token::Kind::tag) {
            if (isElement(token, "svg") || isElement(token, "math")) {
                if (token.closing) {
                    if (foreignDepth > 0) --foreignDepth;
                } else if (!token.selfClosing) {
                    ++foreignDepth;
                }
                continue;
            }
            if (token.closing || foreignDepth > 0) continue;
            if (isElement(token, "plaintext")) {
                stretches.push_back({RawStretch::Kind::rawText, offset, html.size()});
                break;
            }
            if (isElement(token, "xmp")) {
                const std::size_t endTag = HtmlTextTransformer::rawTextEnd(html, offset, "xmp");
                const std::size_t end = endTag == std::string_view::npos ? html.size() : endTag;
                stretches.push_back({RawStretch::Kind::rawText, offset, end});
                skipUntil = end;
            }
            continue;
        }
        if (foreignDepth > 0 && token.kind == Token::Kind::other &&
            token.raw.rfind("<![CDATA[", 0) == 0) {
            const std::size_t close = html.find("]]>", start + 9);
            const std::size_t end = close == std::string_view::npos ? html.size() : close + 3;
            stretches.push_back({RawStretch::Kind::cdata, start, end});
            skipUntil = end;
        }
    }
    return stretches;
}

bool closesRawText(std::string_view text) {
    return findEndTag(text, "xmp", 0) != std::string_view::npos;
}

}  // namespace tolvane::HtmlTranslator
