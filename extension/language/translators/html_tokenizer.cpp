#include "extension/language/translators/html_tokenizer.h"

#include "extension/language/translators/html_ascii_character.h"
#include "extension/visible_text/character_view.h"
#include "extension/visible_text/html_tag_scanner.h"
#include "extension/visible_text/text_units.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace tolvane::HtmlTranslator {

Token Token::makeRun(std::size_t index) {
    Token token;
    token.kind = Kind::run;
    token.index = index;
    return token;
}

Token Token::makeTag(std::string raw, std::string name, bool closing, bool selfClosing) {
    Token token;
    token.kind = Kind::tag;
    token.raw = std::move(raw);
    token.name = std::move(name);
    token.closing = closing;
    token.selfClosing = selfClosing;
    return token;
}

Token Token::makeOther(std::string text) {
    Token token;
    token.kind = Kind::other;
    token.raw = std::move(text);
    return token;
}

namespace {

// The run index written between prefix and suffix: an optional sign and ASCII digits, with a
// value from 0 up to (not including) runCount.
bool readRunIndex(std::string_view text, std::size_t runCount, std::size_t& index) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (negative && value != 0) return false;
    if (value >= runCount) return false;
    index = static_cast<std::size_t>(value);
    return true;
}

// Turns the text between markup into run tokens (for well-formed placeholders) and other tokens.
void splitPlaceholders(std::string_view pending, std::string_view prefix, std::string_view suffix,
                       std::size_t runCount, std::vector<Token>& tokens) {
    std::string_view rest = pending;
    while (!rest.empty()) {
        const std::size_t start = prefix.empty() ? std::string_view::npos : rest.find(prefix);
        if (start == std::string_view::npos) break;
        if (start > 0) tokens.push_back(Token::makeOther(std::string(rest.substr(0, start))));
        const std::size_t indexStart = start + prefix.size();
        const std::size_t stop =
            suffix.empty() ? std::string_view::npos : rest.find(suffix, indexStart);
        std::size_t index = 0;
        if (stop == std::string_view::npos ||
            !readRunIndex(rest.substr(indexStart, stop - indexStart), runCount, index)) {
            tokens.push_back(Token::makeOther(std::string(rest.substr(start))));
            return;
        }
        tokens.push_back(Token::makeRun(index));
        rest = rest.substr(stop + suffix.size());
    }
    if (!rest.empty()) tokens.push_back(Token::makeOther(std::string(rest)));
}

// Case-insensitive (ASCII) search for "</" followed by the lower-case name, from `from`.
std::size_t findEndTagStart(std::string_view html, std::string_view name, std::size_t from) {
    while (true) {
        const std::size_t hit = html.find("</", from);
        if (hit == std::string_view::npos || html.size() - hit - 2 < name.size()) {
            return std::string_view::npos;
        }
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) {
            char c = html[hit + 2 + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            same = c == name[k];
        }
        if (same) return hit;
        from = hit + 1;
    }
}

class Tokenizer {
  public:
    Tokenizer(std::string_view html, std::string_view prefix, std::string_view suffix,
              std::size_t runCount)
        : html_(html),
          chars_(html),
          scanner_(chars_),
          prefix_(prefix),
          suffix_(suffix),
          runCount_(runCount) {}

    std::vector<Token> run() {
        // Markup starts only at a "<" that is a whole character; everything between is pending
        // text, so the walk can jump from one "<" byte to the next.
        tokens_.reserve(static_cast<std::size_t>(std::count(html_.begin(), html_.end(), '<')) +
                        2 * std::min(runCount_, html_.size()) + 1);
        std::size_t i = 0;
        while (i < html_.size()) {
            const std::size_t lt = html_.find('<', i);
            if (lt == std::string_view::npos) break;
            if (!isWholeAsciiCharacter(html_, lt, '<')) {
                i = lt + 1;
                continue;
            }
            i = lt;
            flush(i);
            i = html_.compare(i, 4, "<!--") == 0    ? comment(i)
                : scanner_.opensBogusComment(i + 1) ? bogusComment(i)
                                                    : tag(i);
            pendingStart_ = i;
        }
        flush(html_.size());
        return std::move(tokens_);
    }

  private:
    void flush(std::size_t end) {
        if (end > pendingStart_) {
            splitPlaceholders(html_.substr(pendingStart_, end - pendingStart_), prefix_, suffix_,
                              runCount_, tokens_);
        }
        pendingStart_ = end;
    }

    std::size_t comment(std::size_t i) {
        const std::size_t close = html_.find("-->", i);
        const std::size_t end = close == std::string_view::npos ? html_.size() : close + 3;
        tokens_.push_back(Token::makeOther(std::string(html_.substr(i, end - i))));
        return end;
    }

    // "</ b>", "</>", "<?…>", "<!DOCTYPE …>": up to the first ">", as the visible-text walk reads
    // them.
    std::size_t bogusComment(std::size_t i) {
        const std::size_t gt = scanner_.bogusCommentEnd(i + 1);
        const std::size_t end = gt < html_.size() ? gt + 1 : html_.size();
        tokens_.push_back(Token::makeOther(std::string(html_.substr(i, end - i))));
        return end;
    }

    std::size_t tag(std::size_t i) {
        const std::size_t inside = i + 1;
        const std::size_t gt = scanner_.tagEnd(inside);
        // tagEnd stops only at a ">" that is a whole character.
        const std::size_t end = gt < html_.size() ? gt + 1 : html_.size();
        const std::string_view raw = html_.substr(i, end - i);

        const bool closing = chars_.is(inside, '/') && inside < end;
        std::size_t nameStart = inside;
        while (nameStart < end && chars_.is(nameStart, '/')) ++nameStart;
        std::size_t nameStop = nameStart;
        while (nameStop < end) {
            const std::size_t next = chars_.next(nameStop);
            const std::string_view character = html_.substr(nameStop, next - nameStop);
            if (!TextUnits::isLetter(character) && !TextUnits::isNumber(character)) break;
            nameStop = next;
        }
        std::string name = TextUnits::lowercased(html_.substr(nameStart, nameStop - nameStart));
        const bool selfClosing = raw.size() >= 2 && raw.substr(raw.size() - 2) == "/>";

        if (closing || selfClosing || (name != "script" && name != "style")) {
            tokens_.push_back(
                Token::makeTag(std::string(raw), std::move(name), closing, selfClosing));
            return end;
        }
        // A script or style element is one piece up to the first ">" after its end tag.
        std::size_t blockEnd = html_.size();
        const std::size_t endTag = findEndTagStart(html_, name, end);
        if (endTag != std::string_view::npos) {
            const std::size_t close = html_.find('>', endTag);
            if (close != std::string_view::npos) blockEnd = close + 1;
        }
        tokens_.push_back(Token::makeOther(std::string(html_.substr(i, blockEnd - i))));
        return blockEnd;
    }

    std::string_view html_;
    CharacterView chars_;
    HtmlTagScanner scanner_;
    std::string_view prefix_;
    std::string_view suffix_;
    std::size_t runCount_;
    std::size_t pendingStart_ = 0;
    std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view html, std::string_view prefix, std::string_view suffix,
                            std::size_t runCount) {
    if (html.empty()) return {};
    return Tokenizer(html, prefix, suffix, runCount).run();
}

}  // namespace tolvane::HtmlTranslator
