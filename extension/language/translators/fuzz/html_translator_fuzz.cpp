// The HTML translator over arbitrary HTML, with a translation service that answers badly on
// purpose: texts unchanged, reversed, without their markers, twice over, emptied or in another
// order. Whatever comes back, no placeholder character reaches the output, the tags around and
// between the visible text stay as they were, and nothing crashes.
#include <algorithm>
#include <cctype>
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
#include "extension/language/translators/html_translator.h"
#include "extension/language/translators/text_translator.h"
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
        return TranslationOutcome(out, "installed", std::nullopt, false, 1);
    }

  private:
    uint8_t selector_;
    int calls_ = 0;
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

bool isTagNameEnd(std::string_view html, std::size_t at) {
    if (at >= html.size()) return true;
    const char c = html[at];
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>';
}

// Whether `html` holds, at `at`, "<" (or "</" when `closing`) and then `name` in any case,
// followed by what ends a tag name.
bool tagNamedAt(std::string_view html, std::size_t at, std::string_view name, bool closing) {
    const std::size_t nameStart = at + (closing ? 2 : 1);
    if (nameStart + name.size() > html.size()) return false;
    if (html.compare(at, nameStart - at, closing ? "</" : "<") != 0) return false;
    for (std::size_t k = 0; k < name.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(html[nameStart + k])) != name[k]) return false;
    }
    return isTagNameEnd(html, nameStart + name.size());
}

// The tags of a text in order, as a browser would start reading them: "<" then a letter, "/",
// "!" or "?", up to the next ">". Text between them is left out: translation changes it, escapes
// its "<" and ">", and may change how the visible-text walk classifies a block, so the walk
// itself cannot tell markup apart on the output. Outside raw text, translated text never brings a
// raw "<", so a tag that differs is one the translator wrote, dropped or moved. The content of
// <xmp> (to its end tag) and <plaintext> (to the end) is raw text, written back as it stands, so
// a "<" the translation brings there is text and is passed over; an end tag the translation
// would bring there still shows, as a tag that differs. The content of <textarea> is text up to
// its end tag as well, and its translation is written escaped, so it is passed over.
std::string tagsOf(std::string_view html) {
    std::string out;
    for (std::size_t i = 0; i + 1 < html.size(); ++i) {
        const char next = html[i + 1];
        const bool startsTag = html[i] == '<' && (std::isalpha(static_cast<unsigned char>(next)) ||
                                                  next == '/' || next == '!' || next == '?');
        if (!startsTag) continue;
        // A "</" that ends the document is text to a browser, so the translator translates it
        // and writes it escaped like the rest of its run.
        if (next == '/' && i + 2 == html.size()) break;
        const std::size_t end = html.find('>', i);
        if (end == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, end + 1 - i));
        if (tagNamedAt(html, i, "plaintext", false)) break;
        if (tagNamedAt(html, i, "xmp", false)) {
            std::size_t close = end + 1;
            while (close < html.size() && !tagNamedAt(html, close, "xmp", true)) ++close;
            i = close - 1;
            continue;
        }
        if (tagNamedAt(html, i, "textarea", false)) {
            // Its end tag needs a character after the name; "</textarea" at the end is text.
            std::size_t close = end + 1;
            while (close < html.size() &&
                   !(tagNamedAt(html, close, "textarea", true) && close + 10 < html.size()))
                ++close;
            i = close - 1;
            continue;
        }
        i = end;
    }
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
    if (!holdsPrependedTagStart(html))
        check(tagsOf(*result.html) == tagsOf(html), "the tags are the input's, in order");
    return 0;
}
