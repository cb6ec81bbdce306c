#include "extension/visible_text/html_tag_scanner.h"

#include "extension/visible_text/text_units.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tolvane {

namespace HtmlTextTransformer {

std::size_t tagEnd(std::string_view html, std::size_t start) {
    CharacterView chars(html);
    return HtmlTagScanner(chars).tagEnd(start);
}

bool isTagStart(std::string_view html, std::size_t position, std::string_view rawTextElement) {
    CharacterView chars(html);
    return HtmlTagScanner(chars).isTagStart(position, rawTextElement);
}

}  // namespace HtmlTextTransformer

namespace {

// Elements that only the body holds, by the letters of their names ("h" stands for h1 to h6,
// whose digits the name reader skips). Sorted for the binary search.
constexpr std::array<std::string_view, 60> bodyOnlyElements = {
    "a",       "address",  "article", "aside",    "b",        "big",    "blockquote", "body",
    "br",      "button",   "caption", "center",   "code",     "dd",     "details",    "dir",
    "div",     "dl",       "dt",      "em",       "fieldset", "figure", "font",       "footer",
    "form",    "frameset", "h",       "header",   "hr",       "i",      "img",        "input",
    "label",   "li",       "main",    "nav",      "ol",       "p",      "pre",        "s",
    "section", "select",   "small",   "span",     "strike",   "strong", "sub",        "sup",
    "table",   "tbody",    "td",      "textarea", "tfoot",    "th",     "thead",      "tr",
    "tt",      "u",        "ul",      "var"};
static_assert(std::is_sorted(bodyOnlyElements.begin(), bodyOnlyElements.end()));

}  // namespace

bool endsDocumentHead(const HtmlTagName& tag) {
    if (tag.isEnd) return tag.name == "body" || tag.name == "html";
    return std::binary_search(bodyOnlyElements.begin(), bodyOnlyElements.end(),
                              std::string_view(tag.name));
}

bool endsDocumentHead(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f") != std::string_view::npos;
}

std::size_t HtmlTagScanner::tagEnd(std::size_t start) const {
    enum class State { attributeText, afterEquals, unquotedValue, quoted };
    const std::size_t n = chars_.size();
    State state = State::attributeText;
    char quote = '"';
    std::size_t p = start;
    while (p < n) {
        const std::size_t after = chars_.next(p);
        const std::string_view c = chars_.text().substr(p, after - p);
        const bool isGt = c == ">";
        switch (state) {
            case State::attributeText:
                if (isGt) return p;
                if (c == "=") state = State::afterEquals;
                break;
            case State::afterEquals:
                if (isGt) return p;
                if (TextUnits::isWhiteSpace(c)) break;
                if (c == "\"" || c == "'") {
                    quote = c[0];
                    state = State::quoted;
                } else {
                    state = State::unquotedValue;
                }
                break;
            case State::unquotedValue:
                if (isGt) return p;
                if (TextUnits::isWhiteSpace(c)) state = State::attributeText;
                break;
            case State::quoted:
                if (c.size() == 1 && c[0] == quote) state = State::attributeText;
                break;
        }
        p = after;
    }
    return n;
}

bool HtmlTagScanner::isTagStart(std::size_t position, std::string_view rawTextElement) const {
    const std::size_t n = chars_.size();
    if (!chars_.is(position, '<')) return false;
    const std::size_t q = chars_.next(position);
    if (q >= n) return false;
    if (!rawTextElement.empty()) {
        if (!chars_.is(q, '/')) return false;
        std::size_t m = chars_.next(q);
        for (char expected : rawTextElement) {
            if (m >= n) return false;
            const std::size_t after = chars_.next(m);
            if (!TextUnits::equalsIgnoringCase(chars_.text().substr(m, after - m), expected)) {
                return false;
            }
            m = after;
        }
        if (m >= n) return false;
        const std::string_view c = chars_.at(m);
        return c == ">" || TextUnits::isWhiteSpace(c);
    }
    const std::string_view c = chars_.at(q);
    if (c == "!" || c == "?" || TextUnits::isLetter(c)) return true;
    if (c == "/") {
        const std::size_t r = chars_.next(q);
        return r < n && TextUnits::isLetter(chars_.at(r));
    }
    return false;
}

HtmlTagName HtmlTagScanner::readTagName(std::size_t j) const {
    const std::size_t n = chars_.size();
    HtmlTagName tag;
    std::size_t p = j;
    if (chars_.is(p, '/')) {
        tag.isEnd = true;
        p = chars_.next(p);
    }
    tag.nameStart = p;
    while (p < n) {
        const std::size_t after = chars_.next(p);
        const std::string_view c = chars_.text().substr(p, after - p);
        if (c == " " || c == "\t" || c == "\r" || c == "\n" || c == "\r\n" || c == ">") break;
        if (TextUnits::isLetter(c)) {
            if (c.size() == 1) {
                const char x = c[0];
                tag.name.push_back((x >= 'A' && x <= 'Z') ? static_cast<char>(x + 32) : x);
            } else {
                tag.name += TextUnits::lowercased(c);
            }
        }
        p = after;
    }
    tag.nameStop = p;
    tag.reachedEnd = p >= n;
    return tag;
}

bool HtmlTagScanner::opensComment(std::size_t j) const {
    if (!chars_.is(j, '!')) return false;
    const std::size_t d1 = j + 1;
    if (!chars_.is(d1, '-')) return false;
    return chars_.is(d1 + 1, '-');
}

std::size_t HtmlTagScanner::commentEnd(std::size_t scanStart) const {
    const std::size_t n = chars_.size();
    std::size_t dashes = 0;
    std::size_t p = scanStart;
    while (p < n) {
        const std::size_t after = chars_.next(p);
        const std::size_t width = after - p;
        const char c = chars_.text()[p];
        if (width == 1 && c == '-') {
            ++dashes;
        } else if (width == 1 && c == '>' && dashes >= 2) {
            return after;
        } else {
            dashes = 0;
        }
        p = after;
    }
    return std::string_view::npos;
}

std::size_t HtmlTagScanner::commentEndAfterOpening(std::size_t afterOpening) const {
    if (chars_.is(afterOpening, '>')) return afterOpening + 1;
    if (chars_.is(afterOpening, '-') && chars_.is(afterOpening + 1, '>')) return afterOpening + 2;
    return commentEnd(afterOpening);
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
