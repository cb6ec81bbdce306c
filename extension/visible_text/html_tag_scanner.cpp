#include "extension/visible_text/html_tag_scanner.h"

#include "extension/mime/html_body_only_elements.h"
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

namespace {

// The tokenizer's states from the tag name to the ">" that ends the tag. Its self-closing state
// reads every character as the state before an attribute name does, so it is not kept apart.
enum class TagState {
    tagName,
    beforeAttributeName,
    attributeName,
    afterAttributeName,
    beforeAttributeValue,
    quotedValue,
    afterQuotedValue,
    unquotedValue
};

bool isTagSpace(std::string_view c) {
    return c == " " || c == "\t" || c == "\n" || c == "\r" || c == "\f" || c == "\r\n";
}

// The state after one character other than ">" (c0 is its first byte; a character longer than
// one byte is a letter or mark for the tokenizer, and so is whatever follows c0 in it).
TagState afterCharacter(TagState state, char c0, bool space, char quote) {
    const bool slash = c0 == '/';
    const bool equals = c0 == '=';
    const bool quotation = c0 == '"' || c0 == '\'';
    switch (state) {
        case TagState::tagName:
            return space || slash ? TagState::beforeAttributeName : TagState::tagName;
        case TagState::beforeAttributeName:
            // "=" here is the first character of an attribute name, not a value to come.
            return space || slash ? TagState::beforeAttributeName : TagState::attributeName;
        case TagState::attributeName:
            if (space) return TagState::afterAttributeName;
            if (slash) return TagState::beforeAttributeName;
            return equals ? TagState::beforeAttributeValue : TagState::attributeName;
        case TagState::afterAttributeName:
            if (space) return TagState::afterAttributeName;
            if (slash) return TagState::beforeAttributeName;
            return equals ? TagState::beforeAttributeValue : TagState::attributeName;
        case TagState::beforeAttributeValue:
            if (space) return TagState::beforeAttributeValue;
            return quotation ? TagState::quotedValue : TagState::unquotedValue;
        case TagState::quotedValue:
            return c0 == quote ? TagState::afterQuotedValue : TagState::quotedValue;
        case TagState::afterQuotedValue:
            return space || slash ? TagState::beforeAttributeName : TagState::attributeName;
        case TagState::unquotedValue:
            // A quotation mark inside an unquoted value is just a character of it.
            return space ? TagState::beforeAttributeName : TagState::unquotedValue;
    }
    return state;
}

}  // namespace

std::size_t HtmlTagScanner::tagEnd(std::size_t start) const {
    const std::size_t n = chars_.size();
    TagState state = TagState::tagName;
    char quote = '"';
    std::size_t p = start;
    // Right after "<", a "/" opens an end tag, whose name and attributes read as a start tag's.
    if (p > 0 && chars_.text()[p - 1] == '<' && chars_.is(p, '/')) p = chars_.next(p);
    while (p < n) {
        const std::size_t after = chars_.next(p);
        const std::string_view c = chars_.text().substr(p, after - p);
        if (c == ">" && state != TagState::quotedValue) return p;
        const bool space = isTagSpace(c);
        const TagState next = afterCharacter(state, c[0], space, quote);
        if (next == TagState::quotedValue && state == TagState::beforeAttributeValue) quote = c[0];
        state = next;
        // The rest of a longer character (a mark on the quotation mark, say) is one more
        // ordinary character.
        if (!space && c.size() > 1) state = afterCharacter(state, c[1], false, quote);
        p = after;
    }
    return n;
}

std::size_t HtmlTextTransformer::tagEndByCodePoint(std::string_view html, std::size_t start) {
    const std::size_t n = html.size();
    TagState state = TagState::tagName;
    char quote = '"';
    std::size_t p = start;
    if (p > 0 && p < n && html[p - 1] == '<' && html[p] == '/') ++p;
    for (; p < n; ++p) {
        // Bytes of longer code points are letters to the tokenizer, like any other letter.
        const char c = html[p];
        if (c == '>' && state != TagState::quotedValue) return p;
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        const TagState next = afterCharacter(state, c, space, quote);
        if (next == TagState::quotedValue && state == TagState::beforeAttributeValue) quote = c;
        state = next;
    }
    return n;
}

bool HtmlTagScanner::opensBogusComment(std::size_t j) const {
    if (chars_.is(j, '?')) return true;
    if (chars_.is(j, '!')) return !opensComment(j);
    if (!chars_.is(j, '/')) return false;
    const std::size_t k = chars_.next(j);
    return k < chars_.size() && !TextUnits::isLetter(chars_.at(k));
}

std::size_t HtmlTagScanner::bogusCommentEnd(std::size_t j) const {
    const std::size_t n = chars_.size();
    for (std::size_t p = j < n ? chars_.next(j) : n; p < n; p = chars_.next(p)) {
        if (chars_.is(p, '>')) return p;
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
    // "</" before anything at all is markup: an end tag, or a comment up to the next ">".
    if (c == "/") return chars_.next(q) < n;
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
