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
};

// The engine's reading of the words of a closing line, or none when it has none to give.
using ClosingLineReader = std::function<std::optional<TextAnalysis>(std::string_view line)>;

// Asks the translator for the reading of the one closing line that needs it (at most one call,
// and only when a closing line could be a sign-off as well as a name), then translates.
Result translate(const std::string& text, const std::string& source, const std::string& target,
                 double timeout, TextTranslator& translator, std::optional<int> characterLimit);

// The blocks of a text. `reader` is asked at most once, about the closing line that could be a
// sign-off as well as a name; without a reader or its answer that line is kept as written above
// further lines, and is a paragraph when it stands alone at the end.
std::vector<Block> blocks(std::string_view text, const ClosingLineReader& reader = {});

}  // namespace PlainTextTranslator

// The list-item marker a trimmed line begins with ("- ", "* ", "• ", "– ", or one to three
// number characters followed by ". " or ") "), or the empty text.
std::string listMarker(std::string_view trimmedLine);

}  // namespace tolvane
