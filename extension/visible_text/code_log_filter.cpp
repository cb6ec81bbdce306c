/*
 * Judges whether the content of a pre block reads as prose or as code, logs or other output. The
 * content is searched for a code element, stripped of tags and counted as a whole, then split into
 * lines, where a single code line or two log or symbol lines refuse it. What is left must have
 * enough of its words in lines that look like prose. The line views point into the stripped text,
 * which has to outlive them. PreBlockEnds keeps its last search result to save repeated scans for
 * a block's end.
 */
#include "extension/visible_text/code_log_filter.h"

#include "extension/visible_text/character_view.h"
#include "extension/visible_text/text_units.h"
#include "extension/visible_text/utf8_regex.h"

#include <unicode/regex.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace tolvane {
namespace {

constexpr std::size_t kMinimumWords = 4;  // more than this many words...
constexpr std::size_t kMinimumCjk = 8;    // ...or at least this many CJK scalars
constexpr double kBlockLetterShare = 0.55;
constexpr double kLineLetterShare = 0.6;
constexpr std::size_t kLongBlockLines = 20;
constexpr std::size_t kWordsPerLongBlockLine = 8;
constexpr std::size_t kShortBlockLines = 5;
constexpr std::size_t kDecidingLogLines = 2;
constexpr std::size_t kDecidingSymbolLines = 2;
constexpr std::size_t kProseLineSymbols = 1;

// Built on first use and then shared. The word boundary lets "<code class" match but not "<codec".
const Utf8Regex& codeElementPattern() {
    static const Utf8Regex pattern("<code\\b", UREGEX_CASE_INSENSITIVE);
    return pattern;
}

// Case matters here: a date, at most 30 more characters on the same line, then a level in capitals
// as a whole word.
const Utf8Regex& logLinePattern() {
    static const Utf8Regex pattern(
        "^\\d{4}-\\d{2}-\\d{2}[^\\n]{0,30}\\b(?:INFO|DEBUG|WARN|ERROR)\\b", 0);
    return pattern;
}

// Such text often has no spaces, so its word count stays low and these scalars are counted as
// well. Hangul lies outside both ranges and counts through its words.
bool isCjkScalar(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF);
}

// Whether the character is a single one of the ASCII characters in set (a NUL is none of them).
bool isOneOf(std::string_view character, std::string_view set) {
    return character.size() == 1 && set.find(character[0]) != std::string_view::npos;
}

// The counts one pass over a text gives: words, CJK scalars, and the compact form's size and
// letters.
struct TextCounts {
    std::size_t words = 0;
    std::size_t cjk = 0;
    std::size_t compactLength = 0;
    std::size_t compactLetters = 0;
    std::size_t proseSymbols = 0;  // compact characters among { } [ ] = < >
    bool hasEscapeOrReplacement = false;
};

// A word is an unbroken run of letters and numbers, so an apostrophe splits it: "don't stop" gives
// 3 words, 9 compact characters and 8 letters.
TextCounts countText(std::string_view text) {
    TextCounts counts;
    const CharacterView chars(text);
    bool inWord = false;
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t after = chars.next(p);
        const std::string_view c = text.substr(p, after - p);
        const bool letter = TextUnits::isLetter(c);
        const bool wordCharacter = letter || TextUnits::isNumber(c);
        if (wordCharacter && !inWord) ++counts.words;
        inWord = wordCharacter;
        if (!TextUnits::isWhiteSpace(c)) {
            ++counts.compactLength;
            if (letter) ++counts.compactLetters;
            if (isOneOf(c, "{}[]=<>")) ++counts.proseSymbols;
        }
        std::size_t s = 0;
        while (s < c.size()) {
            const char32_t scalar = TextUnits::nextScalar(c, s);
            if (isCjkScalar(scalar)) ++counts.cjk;
            if (scalar == 0x1B || scalar == 0xFFFD) counts.hasEscapeOrReplacement = true;
        }
        p = after;
    }
    return counts;
}

// Pieces between line break characters, trimmed of spaces and tabs, empty ones dropped.
std::vector<std::string_view> blockLines(std::string_view text) {
    std::vector<std::string_view> lines;
    const CharacterView chars(text);
    std::size_t lineStart = 0;
    std::size_t p = 0;
    const auto take = [&](std::size_t end) {
        const std::string_view line =
            TextUnits::trimSpaces(text.substr(lineStart, end - lineStart));
        if (!line.empty()) lines.push_back(line);
    };
    while (p < text.size()) {
        const std::size_t after = chars.next(p);
        if (TextUnits::isLineBreak(text.substr(p, after - p))) {
            take(p);
            lineStart = after;
        }
        p = after;
    }
    take(text.size());
    return lines;
}

bool isCodeLine(std::string_view line) {
    // Only the first characters decide the prefix tests, but the contains tests need it all.
    const std::string lower = TextUnits::lowercased(line);
    const auto begins = [&](std::string_view prefix) {
        return TextUnits::startsWith(lower, prefix);
    };
    const auto has = [&](std::string_view part) { return TextUnits::contains(lower, part); };
    static constexpr std::array<std::string_view, 13> kCodePrefixes = {
        "#",         "//",     "~ ",       "+ ", "import ", "#include", "func ",
        "function ", "print(", "console.", "{",  "}",       "["};
    for (std::string_view prefix : kCodePrefixes) {
        if (begins(prefix)) return true;
    }
    // These words also open English sentences, so a second sign is needed: "let x = 1;" is code,
    // "Let me know" is not.
    if ((begins("let ") || begins("var ") || begins("const ")) &&
        (has(" = ") || has(";") || has("{"))) {
        return true;
    }
    if (begins("select ") && has(" from ")) return true;
    if (has("=>") || has("->") || has("();")) return true;
    // Order and distance do not matter, so a line with "see [1]" counts as code.
    return has("[") && has("]");
}

bool isSymbolLine(std::string_view line) {
    // Web addresses often carry "=" in their query, which says nothing about code.
    if (TextUnits::startsWith(line, "http://") || TextUnits::startsWith(line, "https://")) {
        return false;
    }
    // Whole characters: "=" carrying a combining mark is another character.
    const CharacterView chars(line);
    for (std::size_t p = 0; p < line.size(); p = chars.next(p)) {
        if (isOneOf(chars.at(p), "{}=;`")) return true;
    }
    return false;
}

// The block text with every "<...>" replaced by one space. Done by hand rather than with the
// expression "<[^>]*>" (whose matches it reproduces exactly) because the expression retries from
// every "<" to the end of the text when no ">" follows, which is quadratic.
std::string stripTags(std::string_view content) {
    std::string out;
    out.reserve(content.size());
    std::size_t p = 0;
    while (p < content.size()) {
        const std::size_t open = content.find('<', p);
        if (open == std::string_view::npos) break;
        const std::size_t close = content.find('>', open + 1);
        // With no ">" left, no later "<" can close either, so the rest is kept as it stands.
        if (close == std::string_view::npos) break;
        out.append(content.substr(p, open - p));
        // Without the space, two words parted only by a line-break tag would join into one.
        out.push_back(' ');
        p = close + 1;
    }
    out.append(content.substr(p));
    return out;
}

// Start of the first "</pre" (compared by whole characters, ignoring case) at or after start.
std::size_t blockEnd(const CharacterView& chars, std::size_t start) {
    const std::string_view text = chars.text();
    const std::size_t n = text.size();
    std::size_t p = start;
    while (p < n) {
        const void* hit = std::memchr(text.data() + p, '<', n - p);
        if (hit == nullptr) return n;
        const std::size_t b = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        // Moved on before the checks, so a rejected "<" is not found again.
        p = b + 1;
        if (!chars.isBoundary(b) || !chars.is(b, '<')) continue;
        std::size_t m = b + 1;
        bool matched = true;
        for (char expected : std::string_view("/pre")) {
            if (m >= n) {
                matched = false;
                break;
            }
            const std::size_t after = chars.next(m);
            if (!TextUnits::equalsIgnoringCase(text.substr(m, after - m), expected)) {
                matched = false;
                break;
            }
            m = after;
        }
        if (matched) return b;
    }
    return n;
}

// Five words pass and four do not, unless the block has 8 CJK scalars. The second count is the
// whole block's even when a single line is judged.
bool passesWordGate(std::size_t words, std::size_t blockCjk) {
    return words > kMinimumWords || blockCjk >= kMinimumCjk;
}

double letterShare(const TextCounts& counts) {
    return static_cast<double>(counts.compactLetters) / static_cast<double>(counts.compactLength);
}

}  // namespace

namespace HtmlTextTransformer {

bool preBlockIsProse(std::string_view html, std::size_t start) {
    start = std::min(start, html.size());
    const CharacterView chars(html);
    return preBlockContentIsProse(html.substr(start, blockEnd(chars, start) - start));
}

}  // namespace HtmlTextTransformer

// Saves work when starts rise: after a search from 10 that found 90, any start from 10 to 90
// returns 90 at once, while 91 searches again.
std::size_t PreBlockEnds::endFrom(std::size_t start) {
    start = std::min(start, html_.size());
    // No "</pre" starts in [searchedFrom_, found_), so a later start up to found_ ends there too.
    if (start >= searchedFrom_ && start <= found_) return found_;
    searchedFrom_ = start;
    found_ = blockEnd(html_, start);
    return found_;
}

bool preBlockContentIsProse(std::string_view content) {
    // Must run on the raw content, since stripTags removes the element it looks for.
    if (codeElementPattern().search(content)) return false;

    const std::string text = stripTags(content);
    const TextCounts block = countText(text);
    if (!passesWordGate(block.words, block.cjk)) return false;
    // The zero test guards the division; of 100 compact characters at least 55 must be letters.
    if (block.compactLength == 0 || letterShare(block) < kBlockLetterShare) return false;
    if (block.hasEscapeOrReplacement) return false;

    const std::vector<std::string_view> lines = blockLines(text);
    // Long blocks need 8 words a line on average: 20 lines with 159 words are refused, with 160
    // they go on.
    if (lines.size() >= kLongBlockLines && block.words < kWordsPerLongBlockLine * lines.size()) {
        return false;
    }
    if (std::any_of(lines.begin(), lines.end(), isCodeLine)) return false;

    Utf8Regex::Matcher logMatcher(logLinePattern());
    std::size_t logLines = 0;
    std::size_t symbolLines = 0;
    for (std::string_view line : lines) {
        logMatcher.reset(line);
        if (logMatcher.lookingAt()) ++logLines;
        if (isSymbolLine(line)) ++symbolLines;
    }
    if (logLines >= kDecidingLogLines || symbolLines >= kDecidingSymbolLines) return false;

    std::size_t proseWords = 0;
    // Stands in for the word count of text without spaces. With 40 CJK scalars in the block, each
    // accepted line counts for at least 20 words.
    const std::size_t halfCjk = block.cjk / 2;
    for (std::string_view line : lines) {
        const TextCounts counts = countText(line);
        if (!passesWordGate(counts.words, block.cjk)) continue;
        // In a CJK block a line without words passes the gate, so an empty compact form is stopped
        // here before the division.
        if (counts.compactLength == 0 || counts.proseSymbols > kProseLineSymbols) continue;
        if (letterShare(counts) < kLineLetterShare) continue;
        proseWords += std::max(counts.words, halfCjk);
    }
    // Up to 5 lines, one prose line is enough.
    if (lines.size() <= kShortBlockLines && proseWords > 0) return true;
    // Longer blocks need half their words in prose lines, such as 50 of 100. Doubling avoids
    // losing an odd word to integer division.
    return 2 * proseWords >= block.words;
}

}  // namespace tolvane
