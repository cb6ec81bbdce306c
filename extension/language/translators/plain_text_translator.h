#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extension/language/translators/text_translator.h"
#include "extension/language/translators/translation_outcome.h"
#include "platform/translation/word_analysis.h"

namespace tolvane {

// Translates the decoded text of a plain-text part: lines that must stay as they are (quoted
// replies and what follows a reply header, forwarded header lines, separators, lines of links,
// empty lines) are kept, every paragraph of prose is joined into one text, all paragraphs go to
// the translator in one batch, and the part is rebuilt with the text's own line breaks.
namespace PlainTextTranslator {

struct Block {
    enum class Kind { verbatim, paragraph };

    Kind kind = Kind::verbatim;
    std::string line;    // verbatim: the whole line, without its line break
    std::string indent;  // paragraph: written before the translation
    std::string text;    // paragraph: its lines, stripped, joined with one space

    static Block verbatim(std::string line) { return {Kind::verbatim, std::move(line), {}, {}}; }
    static Block paragraph(std::string indent, std::string text) {
        return {Kind::paragraph, {}, std::move(indent), std::move(text)};
    }
    bool operator==(const Block&) const = default;
};

struct Result {
    std::optional<std::string> text;  // the rebuilt part; none when it was not translated
    int paragraphCount = 0;
    int characterCount = 0;  // characters (grapheme clusters) of all paragraph texts
    TranslationOutcome outcome;
    // Translated without the reading of its closing lines, which ran out of time: a closing
    // line may have stayed as written that the reading would have translated. The part's text
    // all the same, but not its final translation.
    bool provisional = false;
};

// The engine's reading of the words of each closing line asked about, in order, or none when it
// has none to give.
using ClosingLineReader =
    std::function<std::optional<std::vector<TextAnalysis>>(const std::vector<std::string>& lines)>;

// Asks the translator for the reading of the closing lines that need it (at most one call, and
// only when a closing line could be a sign-off as well as a name, or a line with a number a
// note as well as an address), then translates.
Result translate(const std::string& text, const std::string& source, const std::string& target,
                 double timeout, TextTranslator& translator, std::optional<int> characterLimit);

// The blocks of a text. `reader` is asked at most once, about every closing line that needs a
// reading (eight at most); without a reader or its answer the line that could be a sign-off as
// well as a name is kept as written above further lines, and is a paragraph when it stands alone
// at the end, and a line with a number under a sign-off or a name is kept as written.
std::vector<Block> blocks(std::string_view text, const ClosingLineReader& reader = {});

}  // namespace PlainTextTranslator

// The list-item marker a trimmed line begins with ("- ", "* ", "• ", "– ", or one to three
// number characters followed by ". " or ") "), or the empty text.
std::string listMarker(std::string_view trimmedLine);

}  // namespace tolvane
