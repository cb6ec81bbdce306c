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
    struct Part {
        enum class Kind { text, open, close };

        Kind kind = Kind::text;
        std::string text;    // text: the run's text with character references decoded
        std::size_t id = 0;  // open/close: numbers the segment's opening tags 1, 2, 3 … in order
        std::string raw;     // open/close: the tag as written

        static Part makeText(std::string text);
        static Part makeOpen(std::size_t id, std::string raw);
        static Part makeClose(std::size_t id, std::string raw);

        bool operator==(const Part&) const = default;
    };

    std::size_t firstToken = 0;  // index of the segment's first token
    std::size_t lastToken = 0;   // index of its last token (inclusive)
    // Starts and ends with a text part; open and close parts are balanced and properly nested.
    std::vector<Part> parts;
    std::string originalHtml;  // the segment's runs and tags exactly as they stand in the HTML
    std::string leading;       // "", " " or "\n": replaces the white space that began the segment
    std::string trailing;      // "", " " or "\n": replaces the white space that ended it
    // The segment is raw text (inside <xmp> or <plaintext>): its texts are taken and written as
    // they stand, with no character references and no escaping.
    bool rawText = false;
};

// The 26 names of the tags that may stay inside a segment.
const std::unordered_set<std::string_view>& inlineTags();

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

// Whether some text part holds a letter: segments without one are never translated.
bool hasLetters(const Segment& segment);

}  // namespace tolvane::HtmlTranslator
