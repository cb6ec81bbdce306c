#include "extension/visible_text/html_tag_scanner.h"

#include "extension/mime/html_body_only_elements.h"
#include "extension/visible_text/text_units.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

namespace HtmlTextTransformer {

bool isTagStart(std::string_view html, std::size_t position, std::string_view rawTextElement) {
    CharacterView chars(html);
    return HtmlTagScanner(chars).isTagStart(position, rawTextElement);
}

}  // namespace HtmlTextTransformer

bool endsDocumentHead(const HtmlTagName& tag) {
    if (tag.isEnd) return tag.name == "body" || tag.name == "html";
    // The name reader keeps letters only, so h1 to h6 (and any "h" with digits) read as "h".
    if (tag.name == "h") return true;
    return std::binary_search(html::bodyOnlyElements.begin(), html::bodyOnlyElements.end(),
                              std::string_view(tag.name));
}

bool endsDocumentHead(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f") != std::string_view::npos;
}

bool HtmlTagScanner::isTagStart(std::size_t position, std::string_view rawTextElement) const {
    if (!chars_.is(position, '<')) return false;
    const std::string_view text = chars_.text();
    if (!rawTextElement.empty())
        return HtmlTextTransformer::endsRawText(text, position, rawTextElement);
    return HtmlTextTransformer::opensMarkup(text, position + 1);
}

HtmlTagName HtmlTagScanner::readTagName(std::size_t j) const {
    const std::string_view text = chars_.text();
    const std::size_t n = text.size();
    HtmlTagName tag;
    std::size_t p = j;
    if (p < n && text[p] == '/') {
        tag.isEnd = true;
        ++p;
    }
    tag.nameStart = p;
    // Code point by code point, as the tag's end is found: a mark after ">" is not in the tag.
    while (p < n) {
        const char c = text[p];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '>') break;
        const std::size_t start = p;
        TextUnits::nextScalar(text, p);
        const std::string_view scalar = text.substr(start, p - start);
        if (!TextUnits::isLetter(scalar)) continue;
        if (scalar.size() == 1) {
            tag.name.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
        } else {
            tag.name += TextUnits::lowercased(scalar);
        }
    }
    tag.nameStop = p;
    tag.reachedEnd = p >= n;
    return tag;
}

std::size_t HtmlTagScanner::nextTagStart(std::size_t from, std::string_view rawTextElement) const {
    const std::string_view text = chars_.text();
    const std::size_t n = text.size();
    std::size_t p = from;
    while (p < n) {
        const void* hit = std::memchr(text.data() + p, '<', n - p);
        if (hit == nullptr) return n;
        const std::size_t b = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        // A "<" byte joined to the character before it (after a prepended mark) starts nothing.
        if (chars_.isBoundary(b) && isTagStart(b, rawTextElement)) return b;
        p = b + 1;
    }
    return n;
}

}  // namespace tolvane
