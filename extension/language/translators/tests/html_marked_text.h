#pragma once

// Builds placeholder-marked HTML for tests from a short notation: text in square brackets is a
// visible run, everything else is markup copied as it stands. "[Hola ]<b>[mundo]</b>" has two
// runs around a bold tag.

#include "extension/language/translators/html_markers.h"
#include "extension/language/translators/html_segments.h"
#include "extension/language/translators/html_tokenizer.h"

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::HtmlTranslator::testing {

inline const std::string kPrefix =
    "\xEE\x80\x80"
    "TEST:";
inline const std::string kSuffix = "\xEE\x80\x81";

struct MarkedText {
    std::vector<std::string> runs;
    std::string marked;
    std::vector<Token> tokens;

    std::vector<std::string_view> runViews() const {
        return std::vector<std::string_view>(runs.begin(), runs.end());
    }
    std::vector<Segment> segments() const { return groupSegments(tokens, runViews()); }
};

inline MarkedText markText(std::string_view notation) {
    MarkedText result;
    std::size_t pos = 0;
    while (pos < notation.size()) {
        const std::size_t open = notation.find('[', pos);
        if (open == std::string_view::npos) {
            result.marked.append(notation.substr(pos));
            break;
        }
        result.marked.append(notation.substr(pos, open - pos));
        const std::size_t close = notation.find(']', open);
        result.marked += kPrefix + std::to_string(result.runs.size()) + kSuffix;
        result.runs.emplace_back(notation.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    result.tokens = tokenize(result.marked, kPrefix, kSuffix, result.runs.size());
    return result;
}

// A segment's parts written compactly: 'text' <1> </1>, a verbatim part as 2{its HTML}.
inline std::string describeParts(const Segment& segment) {
    std::string out;
    for (const Segment::Part& part : segment.parts) {
        if (!out.empty()) out += ' ';
        switch (part.kind) {
            case Segment::Part::Kind::text:
                out += "'" + part.text + "'";
                break;
            case Segment::Part::Kind::open:
                out += "<" + std::to_string(part.id) + ">";
                break;
            case Segment::Part::Kind::close:
                out += "</" + std::to_string(part.id) + ">";
                break;
            case Segment::Part::Kind::verbatim:
                out += std::to_string(part.id) + "{" + part.raw + "}";
                break;
        }
    }
    return out;
}

// All segments of a notation, one describeParts each.
inline std::vector<std::string> describeSegments(std::string_view notation) {
    std::vector<std::string> out;
    for (const Segment& segment : markText(notation).segments())
        out.push_back(describeParts(segment));
    return out;
}

}  // namespace tolvane::HtmlTranslator::testing
