#include "extension/visible_text/html_markup.h"

#include <array>

namespace tolvane::HtmlTextTransformer {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The tokenizer's white space (a CR reaches it as a line feed).
bool isMarkupSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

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

// The state after one byte other than ">". A byte of a longer code point is a letter to the
// tokenizer, like any other letter.
TagState afterByte(TagState state, char c, char quote) {
    const bool space = isMarkupSpace(c);
    const bool slash = c == '/';
    const bool equals = c == '=';
    const bool quotation = c == '"' || c == '\'';
    switch (state) {
        case TagState::tagName:
            return space || slash ? TagState::beforeAttributeName : TagState::tagName;
        case TagState::beforeAttributeName:
            // "=" here is the first character of an attribute name, not a value to come.
            return space || slash ? TagState::beforeAttributeName : TagState::attributeName;
        case TagState::attributeName:
        case TagState::afterAttributeName:
            if (space) return TagState::afterAttributeName;
            if (slash) return TagState::beforeAttributeName;
            return equals ? TagState::beforeAttributeValue : TagState::attributeName;
        case TagState::beforeAttributeValue:
            if (space) return TagState::beforeAttributeValue;
            return quotation ? TagState::quotedValue : TagState::unquotedValue;
        case TagState::quotedValue:
            return c == quote ? TagState::afterQuotedValue : TagState::quotedValue;
        case TagState::afterQuotedValue:
            return space || slash ? TagState::beforeAttributeName : TagState::attributeName;
        case TagState::unquotedValue:
            // A quotation mark inside an unquoted value is just a character of it.
            return space ? TagState::beforeAttributeName : TagState::unquotedValue;
    }
    return state;
}

}  // namespace

bool opensMarkup(std::string_view html, std::size_t inside) {
    if (inside >= html.size()) return false;
    const char c = html[inside];
    if (c == '/') return inside + 1 < html.size();
    return c == '!' || c == '?' || isAsciiLetter(c);
}

bool opensComment(std::string_view html, std::size_t inside) {
    return html.compare(inside < html.size() ? inside : html.size(), 3, "!--") == 0;
}

bool opensBogusComment(std::string_view html, std::size_t inside) {
    if (inside >= html.size()) return false;
    const char c = html[inside];
    if (c == '?') return true;
    if (c == '!') return !opensComment(html, inside);
    if (c != '/') return false;
    return inside + 1 < html.size() && !isAsciiLetter(html[inside + 1]);
}

std::size_t bogusCommentEnd(std::string_view html, std::size_t inside) {
    if (inside >= html.size()) return html.size();
    const std::size_t gt = html.find('>', inside + 1);
    return gt == npos ? html.size() : gt;
}

std::size_t commentEnd(std::string_view html, std::size_t afterOpening) {
    const std::size_t n = html.size();
    std::size_t p = afterOpening;
    if (p < n && html[p] == '>') return p + 1;
    if (p + 1 < n && html[p] == '-' && html[p + 1] == '>') return p + 2;
    std::size_t dashes = 0;
    for (; p < n; ++p) {
        const char c = html[p];
        if (c == '-') {
            ++dashes;
            continue;
        }
        if (dashes >= 2 && c == '>') return p + 1;
        // "--!>" ends it too; after "--!" a dash is the first of a new pair.
        if (dashes >= 2 && c == '!' && p + 1 < n && html[p + 1] == '>') return p + 2;
        dashes = 0;
    }
    return npos;
}

std::size_t tagEnd(std::string_view html, std::size_t start) {
    const std::size_t n = html.size();
    TagState state = TagState::tagName;
    char quote = '"';
    std::size_t p = start;
    // Right after "<", a "/" opens an end tag, whose name and attributes read as a start tag's.
    if (p > 0 && p < n && html[p - 1] == '<' && html[p] == '/') ++p;
    for (; p < n; ++p) {
        const char c = html[p];
        if (c == '>' && state != TagState::quotedValue) return p;
        const TagState next = afterByte(state, c, quote);
        if (next == TagState::quotedValue && state == TagState::beforeAttributeValue) quote = c;
        state = next;
    }
    return n;
}

bool isTagNamed(std::string_view html, std::size_t nameStart, std::string_view name) {
    if (nameStart > html.size() || html.size() - nameStart < name.size()) return false;
    for (std::size_t k = 0; k < name.size(); ++k) {
        if (lowerAscii(html[nameStart + k]) != name[k]) return false;
    }
    const std::size_t after = nameStart + name.size();
    if (after == html.size()) return true;
    const char c = html[after];
    return isMarkupSpace(c) || c == '/' || c == '>';
}

std::string_view rawTextElementOpenedAt(std::string_view html, std::size_t inside) {
    static constexpr std::array<std::string_view, 5> elements = {"script", "style", "xmp",
                                                                 "textarea", "plaintext"};
    if (inside >= html.size() || !isAsciiLetter(html[inside])) return {};
    for (std::string_view element : elements) {
        if (isTagNamed(html, inside, element)) return element;
    }
    return {};
}

bool endsRawText(std::string_view html, std::size_t lt, std::string_view element) {
    if (element == "plaintext") return false;
    if (html.compare(lt < html.size() ? lt : html.size(), 2, "</") != 0) return false;
    // The end of the text right after the name ends nothing: the name is not yet complete.
    const std::size_t after = lt + 2 + element.size();
    return after < html.size() && isTagNamed(html, lt + 2, element);
}

std::size_t rawTextEnd(std::string_view html, std::size_t from, std::string_view element) {
    if (element == "plaintext") return npos;
    for (std::size_t at = html.find("</", from); at != npos; at = html.find("</", at + 1)) {
        if (endsRawText(html, at, element)) return at;
    }
    return npos;
}

}  // namespace tolvane::HtmlTextTransformer
