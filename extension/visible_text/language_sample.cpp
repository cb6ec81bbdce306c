/*
 * Reduces a body to the words that can show its language. Both entry points first get the sender's
 * own text, one from the HTML walk and the other from the plain-text line filter, and hand it to
 * languageSample. That works in two passes: the first writes a cleaned copy with spaces for
 * references and fillers, the second cuts the copy at white space and keeps word-like tokens. The
 * order matters, since a space written by the first pass separates tokens in the second.
 */
#include "extension/visible_text/language_sample.h"

#include "extension/visible_text/character_view.h"
#include "extension/visible_text/html_visible_runs.h"
#include "extension/visible_text/plain_visible_text.h"
#include "extension/visible_text/text_units.h"
#include "extension/visible_text/utf8_regex.h"

#include <algorithm>
#include <vector>

namespace tolvane {

namespace HtmlTextTransformer {
namespace {

// Matches by shape alone: "&nbsp;", "&#160;" and "&#xA0;" match, and so does an unknown name, but
// the "&" in "AT&T" stays because no semicolon follows.
const Utf8Regex& characterReferencePattern() {
    static const Utf8Regex pattern("&#?[A-Za-z0-9]{1,10};", 0);
    return pattern;
}

bool isInvisibleFiller(char32_t scalar) {
    return std::find(invisibleFillers.begin(), invisibleFillers.end(), scalar) !=
           invisibleFillers.end();
}

// Appends text with every invisible filler replaced by a space.
void appendWithoutFillers(std::string_view text, std::string& out) {
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t start = p;
        // nextScalar moves p past the scalar, so start to p spans its bytes.
        const char32_t scalar = TextUnits::nextScalar(text, p);
        if (isInvisibleFiller(scalar)) {
            out.push_back(' ');
        } else {
            out.append(text.substr(start, p - start));
        }
    }
}

// A link or an address says nothing about the language; neither does a token without a letter.
bool isWordLike(std::string_view token) {
    if (TextUnits::contains(token, "://") || TextUnits::contains(token, "@")) return false;
    // Only "W" lowercases to "w", so an ASCII comparison is the lowercase test.
    if (token.size() >= 4 && (token[0] | 0x20) == 'w' && (token[1] | 0x20) == 'w' &&
        (token[2] | 0x20) == 'w' && token[3] == '.') {
        return false;
    }
    // "2024" is dropped here, while "3rd" is kept.
    return TextUnits::containsLetter(token);
}

}  // namespace

std::string languageSample(std::string_view text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    Utf8Regex::Matcher matcher(characterReferencePattern());
    matcher.reset(text);
    std::size_t copied = 0;
    while (matcher.find()) {
        appendWithoutFillers(text.substr(copied, matcher.start() - copied), cleaned);
        // The whole reference becomes one space even when it stands for a letter: "caf&eacute;s"
        // yields the tokens "caf" and "s".
        cleaned.push_back(' ');
        copied = matcher.end();
    }
    appendWithoutFillers(text.substr(copied), cleaned);

    std::string sample;
    const CharacterView chars(cleaned);
    std::size_t tokenStart = 0;
    std::size_t p = 0;
    const auto take = [&](std::size_t end) {
        if (end == tokenStart) return;
        const std::string_view token =
            std::string_view(cleaned).substr(tokenStart, end - tokenStart);
        if (!isWordLike(token)) return;
        if (!sample.empty()) sample.push_back(' ');
        sample.append(token);
    };
    while (p < cleaned.size()) {
        const std::size_t after = chars.next(p);
        if (TextUnits::isWhiteSpace(std::string_view(cleaned).substr(p, after - p))) {
            take(p);
            tokenStart = after;
        }
        p = after;
    }
    // No white space follows the last token, so the loop has not taken it.
    take(cleaned.size());
    return sample;
}

std::string htmlLanguageSample(std::string_view html) {
    std::string joined;
    bool first = true;
    // The walk serves only to collect slices, and its rebuilt HTML is discarded. Without the LF,
    // the cells "one" and "two" would be glued into "onetwo".
    visibleHtmlRuns(html, [&](std::string_view slice) {
        if (!first) joined.push_back('\n');
        joined.append(slice);
        first = false;
        return std::string(slice);
    });
    return languageSample(joined);
}

std::string plainTextLanguageSample(std::string_view text) {
    return languageSample(plainVisibleText(text));
}

}  // namespace HtmlTextTransformer
}  // namespace tolvane
