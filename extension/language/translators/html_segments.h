#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "extension/language/translators/html_tokenizer.h"

namespace tolvane::HtmlTranslator {

// A stretch of visible text that is translated as one: consecutive runs with the inline tags
// between them (bold, links, spans …), so that the translation can move a formatted word to
// where it belongs in the target language.
struct Segment {
    // verbatim: HTML that goes back exactly as written and is never translated: an address, a
    // link or a path that inline markup, a word-break tag or a character reference stands
    // inside ("juan@<b>casa</b>.es", "https://x.es/<wbr>puerta", "https://x.es/&shy;a"), and a
    // word-break tag (<wbr>) elsewhere. The service sees it as an empty pair of markers.
    struct Part {
        enum class Kind { text, open, close, verbatim };

        Kind kind = Kind::text;
        // text: the run's text with character references decoded; verbatim: what a reader sees of
        // it (its texts decoded, without tags)
        std::string text;
        // open/close: numbers the segment's opening tags and verbatim parts 1, 2, 3 … in order
        std::size_t id = 0;
        std::string raw;  // open/close: the tag as written; verbatim: the HTML as written

        static Part makeText(std::string text);
        static Part makeOpen(std::size_t id, std::string raw);
        static Part makeClose(std::size_t id, std::string raw);
        static Part makeVerbatim(std::size_t id, std::string raw, std::string text);

        bool operator==(const Part&) const = default;
    };

    std::size_t firstToken = 0;  // index of the segment's first token
    std::size_t lastToken = 0;   // index of its last token (inclusive)
    // Starts and ends with a text part; open and close parts are balanced and properly nested.
    std::vector<Part> parts;
    std::string originalHtml;  // the segment's runs and tags exactly as they stand in the HTML
    // The white space that began and ended the segment, as written ("\n  ", "&nbsp;&nbsp;"): it
    // is never sent, and goes back around the translation unchanged.
    std::string leading;
    std::string trailing;
    // The segment is raw text (inside <xmp> or <plaintext>): its texts are taken and written as
    // they stand, with no character references and no escaping.
    bool rawText = false;
};

// The 26 names of the tags that may stay inside a segment in pairs.
const std::unordered_set<std::string_view>& inlineTags();

// Whether a token is a word-break opportunity (<wbr>): it stays inside a segment on its own, as a
// verbatim part, because mail programs put it inside long links.
bool isWordBreak(const Token& token);

// All segments of a tokenized HTML part, in document order. runs[i] is the text that the token
// run(i) stands for; rawRuns[i], when given, says that it is raw text (see Segment::rawText).
std::vector<Segment> groupSegments(const std::vector<Token>& tokens,
                                   const std::vector<std::string_view>& runs,
                                   const std::vector<bool>& rawRuns = {});

// The segments of one group of token indices (run and inline tag tokens): tags that have no
// partner in the group are left outside, splitting it. Works without recursion, so any nesting
// depth is safe.
std::vector<Segment> makeSegments(const std::vector<std::size_t>& group,
                                  const std::vector<Token>& tokens,
                                  const std::vector<std::string_view>& runs,
                                  const std::vector<bool>& rawRuns = {});

// The end of the white space that text begins with, and the start of the white space it ends
// with, looking from `from` on (whole characters, U+00A0 included).
std::size_t leadingWhiteSpaceEnd(std::string_view text, std::size_t from);
std::size_t trailingWhiteSpaceStart(std::string_view text, std::size_t from);

// Whether some text part holds a letter: segments without one are never translated (verbatim
// parts do not count).
bool hasLetters(const Segment& segment);

}  // namespace tolvane::HtmlTranslator
