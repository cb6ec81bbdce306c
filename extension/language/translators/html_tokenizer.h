#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::HtmlTranslator {

// One piece of placeholder-marked HTML. The tokens of a text cover it completely and in order.
struct Token {
    enum class Kind { run, tag, other };

    Kind kind = Kind::other;
    // run: the number of the visible run that the placeholder stands for.
    std::size_t index = 0;
    // tag: the tag text from "<" through its ">" as written; other: the text as written.
    std::string raw;
    // tag: the lower-cased name (its letters and digits).
    std::string name;
    bool closing = false;      // tag: the text after "<" begins with "/"
    bool selfClosing = false;  // tag: the tag text ends with "/>"

    static Token makeRun(std::size_t index);
    static Token makeTag(std::string raw, std::string name, bool closing, bool selfClosing);
    static Token makeOther(std::string text);

    bool operator==(const Token&) const = default;
};

// Cuts marked HTML into tokens. A placeholder is prefix, a decimal run index and suffix; only an
// index below runCount becomes a run token, anything else is kept as other text. Markup is read
// as the visible-text walk reads it (visible_text/html_markup.h). A comment, a markup piece that
// browsers read as one ("</ b>", "</>", "<?…>", "<!DOCTYPE …>", up to the first ">"), and a whole
// script or style element (start tag, content, end tag) are one other token each; the content of
// xmp, textarea and plaintext is text up to its end tag (plaintext: to the end). A "<" that
// starts no markup ("< b", "<1", "<Único") is text.
std::vector<Token> tokenize(std::string_view html, std::string_view prefix, std::string_view suffix,
                            std::size_t runCount);

}  // namespace tolvane::HtmlTranslator
