#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvane {

class Utf8Regex;

namespace HtmlTranslator {

// The named character references written with a terminating semicolon, keyed by name without
// "&" and ";" (exact, case-sensitive) and mapped to their text. Built once, then read-only.
const std::unordered_map<std::string_view, std::string_view>& namedReferences();

// "&name;" with a name of a letter and up to 31 letters or digits; group 1 is the name. The
// translator uses it to find references that the table does not hold.
const Utf8Regex& namedReferencePattern();

// Numeric references 128-159 name the windows-1252 character of that byte, not a C1 control:
// value -> code point. 129, 141, 143, 144 and 157 have no entry.
const std::map<std::uint32_t, char32_t>& c1Replacements();

// The length of the longest legacy name (one that browsers decode without its ";") that `name`
// begins with, or 0: "nbsp5" → 4, "notin" → 3, "nbs" → 0.
std::size_t legacyReferenceLength(std::string_view name);

// The text with numeric references (decimal or hexadecimal, ";" optional), known named references
// and, as browsers read text outside attributes, the legacy names without their ";" ("&nbsp5",
// "caf&eacute") replaced by their characters. Anything malformed or unknown stays as written; the
// result is never decoded a second time.
std::string decodeEntities(std::string_view text);

// A text decoded as decodeEntities decodes it, with where each reference stood, so that a place in
// the decoded text can be found in the text as written.
struct DecodedText {
    struct Reference {
        std::size_t begin = 0;  // in the text as written
        std::size_t end = 0;
        std::size_t decodedBegin = 0;  // its characters in the decoded text
        std::size_t decodedEnd = 0;
    };

    std::string text;
    std::vector<Reference> references;  // in text order

    // The place in the text as written of a place in the decoded text. A place inside the
    // characters of one reference moves to that reference's start (or, with `roundUp`, its end);
    // `decodedOffset` is moved along with it.
    std::size_t writtenOffset(std::size_t& decodedOffset, bool roundUp) const;
};

DecodedText decodeEntitiesMapped(std::string_view text);

// Every run of white space (line breaks included) becomes one space; U+00A0 is kept and breaks a
// run. Nothing is trimmed.
std::string normalizeWhitespace(std::string_view text);

// The text made safe as HTML character data: "&", "<", ">" and U+00A0 become "&amp;", "&lt;",
// "&gt;" and "&nbsp;". Quotation marks are left alone (the text never goes into an attribute).
std::string escapeText(std::string_view text);

}  // namespace HtmlTranslator
}  // namespace tolvane
