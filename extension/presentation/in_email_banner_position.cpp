// Where the in-email banner goes: the place where an HTML parser begins the body's content. Before
// that place a parser is still reading the document's head (whatever tags the sender wrote), and
// the first thing that only a body can hold opens the body: a body start tag (its content begins
// after the tag), any other element that is not a head element, the end tag of the body or the
// document, or text other than white space. A body start tag after that is only merged into the
// body already open, so a sender cannot move the banner behind content of their own (a hidden
// div, say). Tags are read with the tokenizer's rules, so no attribute value or comment can
// swallow the banner.
#include "extension/presentation/in_email_banner.h"

#include "extension/visible_text/html_markup.h"

#include <array>
#include <string>

namespace tolvane::InEmailBanner {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Start tags that the parser keeps in the head (or merges into the document) before the body.
bool staysBeforeBody(std::string_view name) {
    static constexpr std::array<std::string_view, 13> names = {
        "base",     "basefont", "bgsound", "head",     "html",  "link", "meta",
        "noframes", "noscript", "script",  "template", "style", "title"};
    for (std::string_view candidate : names) {
        if (name == candidate) return true;
    }
    return false;
}

// Head elements whose content is text up to their own end tag.
bool holdsRawText(std::string_view name) {
    return name == "title" || name == "style" || name == "script" || name == "noframes";
}

// Position of the ">" that ends a tag whose name ends at p, read with the tokenizer's attribute
// states that the visible-text rules use too. npos when the text ends first.
std::size_t tagEnd(std::string_view text, std::size_t p) {
    const std::size_t end = HtmlTextTransformer::tagEnd(text, p);
    return end < text.size() ? end : npos;
}

}  // namespace

std::size_t insertionIndex(std::string_view text) {
    const std::size_t end = text.size();
    std::size_t templateDepth = 0;
    std::size_t templateStart = 0;  // the outermost open template, whose content is no body
    // Something the text never closes (a comment, a tag, a title) would swallow a banner written
    // after it: the banner then goes right before it, where the body opens as well.
    const auto unclosed = [&](std::size_t at) { return templateDepth > 0 ? templateStart : at; };
    // A UTF-8 byte-order mark is no content: decoding takes it away before the parser reads a
    // character, so the document type after it still opens the document. The banner goes after
    // both; before the mark it would put the document in quirks mode and the mark into the body.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    std::size_t p = text.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
    while (p < end) {
        if (text[p] != '<') {
            if (templateDepth == 0 && !isSpace(text[p])) return p;
            ++p;
            continue;
        }
        const std::size_t t = p;
        if (HtmlTextTransformer::opensComment(text, t + 1)) {
            p = HtmlTextTransformer::commentEnd(text, t + 4);
            if (p == npos) return unclosed(t);
            continue;
        }
        if (!HtmlTextTransformer::opensMarkup(text, t + 1)) {
            // "<" before anything but an ASCII letter, "!", "?" or "/", and "</" at the end, are
            // text.
            if (templateDepth == 0) return t;
            ++p;
            continue;
        }
        if (HtmlTextTransformer::opensBogusComment(text, t + 1)) {
            // A declaration, a processing instruction or "</" before a non-letter: a comment up to
            // the first ">" ("</>" is nothing at all).
            const std::size_t close = HtmlTextTransformer::bogusCommentEnd(text, t + 1);
            if (close == end) return unclosed(t);
            p = close + 1;
            continue;
        }
        const bool endTag = text[t + 1] == '/';
        const std::size_t nameStart = t + (endTag ? 2 : 1);
        std::size_t nameEnd = nameStart;
        while (nameEnd < end && !isSpace(text[nameEnd]) && text[nameEnd] != '/' &&
               text[nameEnd] != '>')
            ++nameEnd;
        std::string name(text.substr(nameStart, nameEnd - nameStart));
        for (char& c : name) c = lower(c);
        const std::size_t close = tagEnd(text, nameEnd);
        if (close == npos) return unclosed(t);
        const std::size_t after = close + 1;
        if (name == "template") {
            if (!endTag && templateDepth++ == 0) templateStart = t;
            if (endTag && templateDepth > 0) --templateDepth;
            p = after;
            continue;
        }
        if (templateDepth > 0) {
            p = after;
            continue;
        }
        if (endTag) {
            // Only these end tags open the body before it; the parser drops any other here.
            if (name == "body" || name == "html" || name == "br") return t;
            p = after;
            continue;
        }
        if (name == "body") return after;
        if (!staysBeforeBody(name)) return t;
        if (holdsRawText(name)) {
            const std::size_t endTagAt = HtmlTextTransformer::rawTextEnd(text, after, name);
            if (endTagAt == npos) return t;
            p = endTagAt;
            continue;
        }
        p = after;
    }
    // No body content at all: the parser opens the body at the end of the text.
    return templateDepth > 0 ? templateStart : end;
}

}  // namespace tolvane::InEmailBanner
