#include "extension/language/translators/html_tokenizer.h"

#include "extension/language/translators/html_ascii_character.h"
#include "extension/visible_text/html_markup.h"
#include "extension/visible_text/text_units.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace tolvane::HtmlTranslator {

using HtmlTextTransformer::bogusCommentEnd;
using HtmlTextTransformer::commentEnd;
using HtmlTextTransformer::opensBogusComment;
using HtmlTextTransformer::opensComment;
using HtmlTextTransformer::opensMarkup;
using HtmlTextTransformer::rawTextElementOpenedAt;
using HtmlTextTransformer::rawTextEnd;
using HtmlTextTransformer::tagEnd;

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

class Tokenizer {
  public:
    Tokenizer(std::string_view html, std::string_view prefix, std::string_view suffix,
              std::size_t runCount)
        : html_(html), prefix_(prefix), suffix_(suffix), runCount_(runCount) {}

    std::vector<Token> run() {
        // Markup starts only at a "<" that is a whole character and opens markup; everything
        // between is pending text, so the walk can jump from one "<" byte to the next.
        tokens_.reserve(static_cast<std::size_t>(std::count(html_.begin(), html_.end(), '<')) +
                        2 * std::min(runCount_, html_.size()) + 1);
        std::size_t i = 0;
        while (i < html_.size()) {
            const std::size_t lt = html_.find('<', i);
            if (lt == std::string_view::npos) break;
            if (!isWholeAsciiCharacter(html_, lt, '<') || !opensMarkup(html_, lt + 1)) {
                i = lt + 1;
                continue;
            }
            i = lt;
            flush(i);
            i = opensComment(html_, i + 1)        ? comment(i)
                : opensBogusComment(html_, i + 1) ? bogusComment(i)
                                                  : tag(i);
            pendingStart_ = i;
            // The content of xmp, textarea and plaintext is text: pending up to its end tag.
            if (textUntil_ > i) i = textUntil_;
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
        const std::size_t close = commentEnd(html_, i + 4);
        const std::size_t end = close == std::string_view::npos ? html_.size() : close;
        tokens_.push_back(Token::makeOther(std::string(html_.substr(i, end - i))));
        return end;
    }

    // "</ b>", "</>", "<?…>", "<!DOCTYPE …>": up to the first ">", as the visible-text walk reads
    // them.
    std::size_t bogusComment(std::size_t i) {
        const std::size_t gt = bogusCommentEnd(html_, i + 1);
        const std::size_t end = gt < html_.size() ? gt + 1 : html_.size();
        tokens_.push_back(Token::makeOther(std::string(html_.substr(i, end - i))));
        return end;
    }

    std::size_t tag(std::size_t i) {
        const std::size_t inside = i + 1;
        const std::size_t gt = tagEnd(html_, inside);
        const std::size_t end = gt < html_.size() ? gt + 1 : html_.size();
        const std::string_view raw = html_.substr(i, end - i);

        const bool closing = html_[inside] == '/';
        std::size_t nameStart = inside;
        while (nameStart < end && html_[nameStart] == '/') ++nameStart;
        // The name's letters and digits, code point by code point as the tag's end is found.
        std::size_t nameStop = nameStart;
        while (nameStop < end) {
            std::size_t next = nameStop;
            TextUnits::nextScalar(html_, next);
            const std::string_view character = html_.substr(nameStop, next - nameStop);
            if (!TextUnits::isLetter(character) && !TextUnits::isNumber(character)) break;
            nameStop = next;
        }
        std::string name = TextUnits::lowercased(html_.substr(nameStart, nameStop - nameStart));
        const bool selfClosing = raw.size() >= 2 && raw.substr(raw.size() - 2) == "/>";

        // The tokenizer reads the content of these elements as text whether or not the start tag
        // ends in "/>".
        const std::string_view element =
            closing ? std::string_view() : rawTextElementOpenedAt(html_, inside);
        if (element != "script" && element != "style") {
            tokens_.push_back(
                Token::makeTag(std::string(raw), std::move(name), closing, selfClosing));
            if (!element.empty() && end < html_.size()) {
                const std::size_t stop = rawTextEnd(html_, end, element);
                textUntil_ = stop == std::string_view::npos ? html_.size() : stop;
            }
            return end;
        }
        // A script or style element is one piece through its end tag.
        std::size_t blockEnd = html_.size();
        const std::size_t endTag = rawTextEnd(html_, end, element);
        if (endTag != std::string_view::npos) {
            const std::size_t close = tagEnd(html_, endTag + 1);
            if (close < html_.size()) blockEnd = close + 1;
        }
        tokens_.push_back(Token::makeOther(std::string(html_.substr(i, blockEnd - i))));
        return blockEnd;
    }

    std::string_view html_;
    std::string_view prefix_;
    std::string_view suffix_;
    std::size_t runCount_;
    std::size_t pendingStart_ = 0;
    std::size_t textUntil_ = 0;  // the end of the text-only content a start tag opened
    std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view html, std::string_view prefix, std::string_view suffix,
                            std::size_t runCount) {
    if (html.empty()) return {};
    return Tokenizer(html, prefix, suffix, runCount).run();
}

}  // namespace tolvane::HtmlTranslator
