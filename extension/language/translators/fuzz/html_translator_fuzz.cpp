// The HTML translator over arbitrary HTML, with a translation service that answers badly on
// purpose: texts unchanged, reversed, without their markers, twice over, emptied or in another
// order. Whatever comes back, no placeholder character reaches the output, the markup around and
// between the visible text stays as it was (inline tags move only with markers an answer put in
// another order), and nothing crashes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "extension/language/translators/html_character_references.h"
#include "extension/language/translators/html_markers.h"
#include "extension/language/translators/html_segments.h"
#include "extension/language/translators/html_tokenizer.h"
#include "extension/language/translators/html_translator.h"
#include "extension/language/translators/text_translator.h"
#include "extension/visible_text/html_markup.h"
#include "extension/visible_text/utf8_regex.h"
#include "platform/foundation/clock.h"

namespace {

using tolvane::TranslationOutcome;

// Names the broken promise before stopping, so a finding says which one it is.
void check(bool condition, const char* promise) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", promise);
    std::abort();
}

enum class Answer { unchanged, reversed, markersDropped, duplicated, emptied, reordered, count };

// Reverses the characters of a text (whole UTF-8 sequences, so the answer stays UTF-8).
std::string reversed(const std::string& text) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = i + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        characters.emplace_back(text.substr(i, next - i));
        i = next;
    }
    std::reverse(characters.begin(), characters.end());
    std::string out;
    for (const auto& character : characters) out += character;
    return out;
}

std::string withoutMarkers(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "<x") == 0 || text.compare(i, 3, "</x") == 0) {
            const std::size_t end = text.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The markers of a text in order, each as the translator reads it: "/" for a closing one, then
// its number ("<x01>" is marker 1).
std::vector<std::string> markersOf(std::string_view text) {
    std::vector<std::string> out;
    if (text.find('<') == std::string_view::npos) return out;
    tolvane::Utf8Regex::Matcher matcher(tolvane::HtmlTranslator::markerPattern());
    matcher.reset(text);
    while (matcher.find()) {
        std::string_view number =
            text.substr(matcher.groupStart(2), matcher.groupEnd(2) - matcher.groupStart(2));
        while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
        out.push_back((matcher.groupEnd(1) > matcher.groupStart(1) ? "/" : "") +
                      std::string(number));
    }
    return out;
}

class BadTranslator final : public tolvane::TextTranslator {
  public:
    explicit BadTranslator(uint8_t selector) : selector_(selector) {}

    TranslationOutcome translate(const std::vector<std::string>& texts, const std::string&,
                                 const std::string&, double) override {
        // The first batch and the per-run second batch answer in different ways.
        const auto answer = static_cast<Answer>((calls_ == 0 ? selector_ & 7 : selector_ >> 3 & 7) %
                                                static_cast<int>(Answer::count));
        ++calls_;
        std::vector<std::string> out;
        for (const auto& text : texts) {
            switch (answer) {
                case Answer::unchanged:
                    out.push_back(text);
                    break;
                case Answer::reversed:
                    out.push_back(reversed(text));
                    break;
                case Answer::markersDropped:
                    out.push_back(withoutMarkers(text));
                    break;
                case Answer::duplicated:
                    out.push_back(text + " " + text);
                    break;
                case Answer::emptied:
                    out.emplace_back();
                    break;
                case Answer::reordered:
                    out.push_back(text);
                    break;
                case Answer::count:
                    break;
            }
        }
        if (answer == Answer::reordered && !out.empty()) {
            std::rotate(out.begin(), out.begin() + 1, out.end());
        }
        for (std::size_t k = 0; k < texts.size() && k < out.size(); ++k) {
            std::vector<std::string> sent = markersOf(texts[k]);
            std::vector<std::string> back = markersOf(out[k]);
            if (sent == back) continue;
            std::sort(sent.begin(), sent.end());
            std::sort(back.begin(), back.end());
            markersMoved_ = markersMoved_ || sent == back;
        }
        return TranslationOutcome(out, "installed", std::nullopt, false, 1);
    }

    // Whether some answer holds the markers of its text in another order: the translator then
    // writes their tags in that order, as designed (any other change of the markers makes it
    // fall back to the text's own order).
    bool markersMoved() const { return markersMoved_; }

  private:
    uint8_t selector_;
    int calls_ = 0;
    bool markersMoved_ = false;
};

bool holdsPlaceholderCharacter(std::string_view text) {
    return text.find("\xEE\x80\x80") != std::string_view::npos ||
           text.find("\xEE\x80\x81") != std::string_view::npos;
}

// Whether the input's text can bring a placeholder character of its own: written as it is, or as
// a character reference ("&#xE000;"), which the translated text writes back as the character
// itself, as it does every decoded reference.
bool inputHoldsPlaceholderCharacter(std::string_view html) {
    return holdsPlaceholderCharacter(html) ||
           holdsPlaceholderCharacter(tolvane::HtmlTranslator::decodeEntities(html));
}

namespace markup = tolvane::HtmlTextTransformer;

// The markup of a text in order, read where the HTML tokenizer reads it, with the reader every
// HTML reader of the extension shares: tags (a ">" inside a quoted attribute value ends none),
// comments and what is read as one ("</ b>", "<?…>", "<!DOCTYPE …>"). Text between them is left
// out: translation changes it, escapes its "<" and ">", and may change how the visible-text walk
// classifies a block, so the walk itself cannot tell markup apart on the output. Outside raw
// text, translated text never brings a raw "<", so a piece that differs is one the translator
// wrote, dropped or moved. The content of <xmp> (to its end tag) and <plaintext> (to the end) is
// raw text, written back as it stands, so a "<" the translation brings there is text and is
// passed over; an end tag the translation would bring there still shows, as a piece that
// differs. The content of <textarea> is text up to its end tag as well, and its translation is
// written escaped, so it is passed over; that of <script> and <style> is never translated.
std::vector<std::string_view> markupOf(std::string_view html) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < html.size()) {
        const std::size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) break;
        const std::size_t inside = lt + 1;
        // A "<" at the end, or "</" at the end, is text to a browser.
        if (!markup::opensMarkup(html, inside)) {
            i = inside;
            continue;
        }
        std::string_view element;
        std::size_t end = html.size();
        if (markup::opensComment(html, inside)) {
            end = std::min(markup::commentEnd(html, lt + 4), html.size());
        } else if (markup::opensBogusComment(html, inside)) {
            end = std::min(markup::bogusCommentEnd(html, inside) + 1, html.size());
        } else {
            end = std::min(markup::tagEnd(html, inside) + 1, html.size());
            if (html[inside] != '/') element = markup::rawTextElementOpenedAt(html, inside);
        }
        out.push_back(html.substr(lt, end - lt));
        i = end;
        if (!element.empty() && i < html.size()) {
            const std::size_t close = markup::rawTextEnd(html, i, element);
            if (close == std::string_view::npos) break;
            i = close;
        }
    }
    return out;
}

// Whether a piece of markup may stand inside a stretch of text translated as one: a start or end
// tag of an inline element, or a word-break tag. Such a tag travels to the service as a marker
// and is written back where its marker comes back, so it may move within its stretch. Its name is
// read by the translator's own tokenizer (which lower-cases it as Unicode does: "<marK>" with a
// Kelvin sign is "mark" to it), and a self-closing or end tag counts too, which only widens what
// may move.
bool mayMoveWithItsMarker(std::string_view piece) {
    const std::vector<tolvane::HtmlTranslator::Token> tokens =
        tolvane::HtmlTranslator::tokenize(piece, {}, {}, 0);
    if (tokens.empty() || tokens.front().kind != tolvane::HtmlTranslator::Token::Kind::tag)
        return false;
    const std::string& name = tokens.front().name;
    return name == "wbr" || tolvane::HtmlTranslator::inlineTags().count(name) > 0;
}

// The markup with each run of tags that may move put in one order: what stays the same when
// inline tags move with their markers, each within its stretch, and nothing else moves.
std::vector<std::vector<std::string_view>> withMovableTagsSorted(
    const std::vector<std::string_view>& pieces) {
    std::vector<std::vector<std::string_view>> out;
    bool inMovableRun = false;
    for (const std::string_view piece : pieces) {
        const bool movable = mayMoveWithItsMarker(piece);
        if (!movable || !inMovableRun) out.emplace_back();
        out.back().push_back(piece);
        inMovableRun = movable;
    }
    for (auto& run : out) std::sort(run.begin(), run.end());
    return out;
}

// Whether a "<" in the input directly follows a prepended mark (U+0600 and the like). Such a "<"
// is one character with the mark before it, and the translator, comparing whole characters by
// design, reads it as text where a browser would start a tag there: the tags of such an input
// cannot be judged byte by byte.
bool holdsPrependedTagStart(std::string_view html) {
    for (std::size_t lt = html.find('<', 1); lt != std::string_view::npos;
         lt = html.find('<', lt + 1)) {
        std::size_t start = lt - 1;
        while (start > 0 && lt - start < 4 &&
               (static_cast<unsigned char>(html[start]) & 0xC0) == 0x80)
            --start;
        int32_t offset = 0;
        UChar32 before = 0;
        U8_NEXT(html.data() + start, offset, static_cast<int32_t>(lt - start), before);
        if (before >= 0 && static_cast<std::size_t>(offset) == lt - start &&
            u_getIntPropertyValue(before, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string html(reinterpret_cast<const char*>(data) + 1, size - 1);
    BadTranslator translator(data[0]);
    tolvane::FakeClock clock;
    // The translator draws a new identifier for as long as the input already holds its
    // placeholder prefix, trusting each draw to be fresh, as a random one is. A single fixed
    // identifier would turn an input that holds it into an endless loop, so each call gets the
    // next of a numbered series: fresh, yet the same for every run of one input.
    std::uint64_t identifiersMade = 0;
    const auto makeIdentifier = [&identifiersMade] {
        char identifier[40];
        std::snprintf(identifier, sizeof identifier, "00000000-0000-4000-8000-%012llu",
                      static_cast<unsigned long long>(identifiersMade++));
        return std::string(identifier);
    };
    const auto result = tolvane::HtmlTranslator::translate(html, "es", "en", 10, translator,
                                                           std::nullopt, clock, makeIdentifier);
    if (!result.html) return 0;
    if (!inputHoldsPlaceholderCharacter(html))
        check(!holdsPlaceholderCharacter(*result.html), "no placeholder character in the output");
    if (!holdsPrependedTagStart(html)) {
        const std::vector<std::string_view> before = markupOf(html);
        const std::vector<std::string_view> after = markupOf(*result.html);
        if (translator.markersMoved()) {
            check(withMovableTagsSorted(after) == withMovableTagsSorted(before),
                  "the markup is the input's, inline tags moved only within their stretch");
        } else {
            check(after == before, "the markup is the input's, in order");
        }
    }
    return 0;
}
