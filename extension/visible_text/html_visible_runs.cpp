#include "extension/visible_text/html_visible_runs.h"

#include "extension/visible_text/character_view.h"
#include "extension/visible_text/code_log_filter.h"
#include "extension/visible_text/forward_state.h"
#include "extension/visible_text/html_markup.h"
#include "extension/visible_text/html_tag_scanner.h"
#include "extension/visible_text/html_visible_text.h"
#include "extension/visible_text/look_ahead_budget.h"
#include "extension/visible_text/quote_rules.h"
#include "extension/visible_text/text_units.h"
#include "extension/visible_text/utf8_regex.h"

#include <unicode/regex.h>

#include <algorithm>
#include <vector>

namespace tolvane {

namespace HtmlTextTransformer {
namespace {

constexpr std::size_t kForwardProbeCharacters = 16000;
// Enough visible characters to settle the forward-marker test on the probe.
constexpr std::size_t kForwardVisibleCharacters = 64;

const Utf8Regex& encodedLineBreakPattern() {
    static const Utf8Regex pattern("&#(?:10|x0*a);|&NewLine;", UREGEX_CASE_INSENSITIVE);
    return pattern;
}

// A forwarded message: one whose visible text opens with a forward marker. The hint phrases keep
// the probe off ordinary messages.
bool isForwardedDocument(const CharacterView& chars, LookAheadBudget& budget) {
    const std::string lower = TextUnits::lowercased(chars.text());
    if (std::none_of(forwardHintPhrases.begin(), forwardHintPhrases.end(),
                     [&](std::string_view hint) { return TextUnits::contains(lower, hint); })) {
        return false;
    }
    const std::size_t probeEnd = chars.advance(0, kForwardProbeCharacters);
    return isForwardedHeader(
        visibleTextPrefix(chars.text().substr(0, probeEnd), kForwardVisibleCharacters, budget));
}

// The end of the reply-test window (kReplyWindowCharacters further) for positions that only grow
// during a walk: the window slides, so finding all its ends costs one pass over the text.
class SlidingWindow {
  public:
    explicit SlidingWindow(const CharacterView& chars) : chars_(chars) {}

    std::size_t endFor(std::size_t start) {
        if (!started_ || start < start_) {
            started_ = true;
            start_ = start;
            end_ = chars_.advance(start, kReplyWindowCharacters);
            return end_;
        }
        while (start_ < start) {
            start_ = chars_.next(start_);
            if (end_ < chars_.size()) end_ = chars_.next(end_);
        }
        return end_;
    }

  private:
    const CharacterView& chars_;
    bool started_ = false;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// One call of visibleHtmlRuns: the walk over the input with its quote and element state.
class VisibleRunWalker {
  public:
    VisibleRunWalker(std::string_view html, const RunTransform& transform)
        : html_(html),
          chars_(html),
          scanner_(chars_),
          transform_(transform),
          budget_(html.size()),
          preEnds_(chars_),
          replyWindow_(chars_) {
        out_.reserve(html.size());
        forward_.active = isForwardedDocument(chars_, budget_);
    }

    std::string run() {
        const std::size_t n = html_.size();
        std::size_t p = 0;
        while (p < n) {
            const std::string_view raw = rawText_;
            if (chars_.is(p, '<') && scanner_.isTagStart(p, raw)) {
                p = handleTag(p);
            } else {
                const std::size_t end = scanner_.nextTagStart(chars_.next(p), raw);
                handleRun(html_.substr(p, end - p));
                p = end;
            }
        }
        return std::move(out_);
    }

  private:
    // Script and style content is code, never shown; the content of the other raw-text
    // elements is shown as written.
    bool inScriptOrStyle() const { return rawText_ == "script" || rawText_ == "style"; }

    // Copies html_[from, to) to the output.
    void copy(std::size_t from, std::size_t to) { out_.append(html_.substr(from, to - from)); }

    // Handles the markup at the "<" at p; returns where the walk goes on.
    std::size_t handleTag(std::size_t p) {
        const std::size_t n = html_.size();
        const std::size_t j = p + 1;
        out_.push_back('<');
        if (opensComment(html_, j)) {
            const std::size_t end = commentEnd(html_, j + 3);
            const std::size_t stop = end == std::string_view::npos ? n : end;
            copy(j, stop);
            return stop;
        }
        if (opensBogusComment(html_, j)) {
            const std::size_t end = bogusCommentEnd(html_, j);
            const std::size_t stop = end < n ? end + 1 : n;
            copy(j, stop);
            return stop;
        }
        const std::size_t end = tagEnd(html_, j);
        const HtmlTagName tag = scanner_.readTagName(j);
        // Inside raw text the only markup is its end tag; outside, a start tag may open it.
        rawText_ = tag.isEnd ? std::string_view() : rawTextElementOpenedAt(html_, j);
        if (tag.isEnd) out_.push_back('/');
        const std::string_view name = tag.name;
        // A head left open ends where the body's content begins, as browsers end it.
        if (inHead_ && endsDocumentHead(tag)) {
            inHead_ = false;
            inHeadTitle_ = false;
        }

        if (name == "hr" && !tag.isEnd) {
            const std::size_t hrEnd = tagEnd(html_, tag.nameStop);
            const std::size_t after = hrEnd < n ? hrEnd + 1 : n;
            copy(tag.nameStart, after);
            if (!restQuoted_ && (!forward_.active || forward_.bodySeen)) {
                const std::size_t windowEnd = replyWindow_.endFor(after);
                restQuoted_ =
                    quotedReplyStartsWindow(html_.substr(after, windowEnd - after), budget_);
            }
            return after;
        }
        if (name == "blockquote") {
            if (!tag.isEnd) {
                ++blockquoteCount_;
                openQuote();
            } else if (blockquoteCount_ > 0) {
                --blockquoteCount_;
                closeQuote();
            }
        } else if (name == "div" || name == "span") {
            if (!tag.isEnd) {
                const std::size_t attributesEnd = tagEnd(html_, tag.nameStop);
                const bool container =
                    isQuoteContainer(html_.substr(tag.nameStop, attributesEnd - tag.nameStop));
                quoteStack_.push_back(container);
                if (container) openQuote();
            } else if (!quoteStack_.empty()) {
                const bool container = quoteStack_.back();
                quoteStack_.pop_back();
                if (container) closeQuote();
            }
        } else if (name == "head") {
            inHead_ = !tag.isEnd;
            inHeadTitle_ = false;
        } else if (name == "title") {
            inHeadTitle_ = inHead_ && !tag.isEnd;
        } else if (name == "pre") {
            if (!tag.isEnd) {
                const std::size_t preEnd = tagEnd(html_, tag.nameStop);
                const std::size_t contentStart = preEnd < n ? preEnd + 1 : n;
                const std::size_t blockEnd = preEnds_.endFrom(contentStart);
                inProsePre_ =
                    budget_.spend(blockEnd - contentStart) &&
                    preBlockContentIsProse(html_.substr(contentStart, blockEnd - contentStart));
                inCodePre_ = !inProsePre_;
            } else {
                inProsePre_ = false;
                inCodePre_ = false;
            }
        }

        copy(tag.nameStart, tag.nameStop);
        if (tag.reachedEnd) return n;
        // The rest of the tag (attributes, white space, "/", ">") goes over unchanged.
        const std::size_t after = end < n ? end + 1 : n;
        copy(tag.nameStop, after);
        return after;
    }

    void handleRun(std::string_view run) {
        // Text in the head (outside its title) is body content: the head ends before it.
        if (inHead_ && !inScriptOrStyle() && !inHeadTitle_ && endsDocumentHead(run)) {
            inHead_ = false;
        }
        if (inScriptOrStyle() || inHead_ || inCodePre_) {
            out_.append(run);
            return;
        }
        const std::int64_t quotedBeyond = forward_.forwardInQuote ? 1 : 0;
        if (restQuoted_ || quoteDepth_ > quotedBeyond) {
            out_.append(run);
            return;
        }
        forward_.observeRun(run);
        if (!inProsePre_) {
            out_.append(transform_(run));
            return;
        }
        // A prose pre block keeps its layout: lines go one by one, and an encoded line feed
        // separates lines just as a literal one does.
        Utf8Regex::Matcher matcher(encodedLineBreakPattern());
        matcher.reset(run);
        std::size_t pieceStart = 0;
        while (matcher.find()) {
            transformLines(run.substr(pieceStart, matcher.start() - pieceStart), transform_, out_);
            out_.append(run.substr(matcher.start(), matcher.end() - matcher.start()));
            pieceStart = matcher.end();
        }
        transformLines(run.substr(pieceStart), transform_, out_);
    }

    void openQuote() {
        if (forward_.active && quoteDepth_ == 0 && !forwardDecided_ && !forward_.bodySeen) {
            forward_.forwardInQuote = true;
            forwardDecided_ = true;
        }
        ++quoteDepth_;
        forward_.quoteDepth = quoteDepth_;
    }

    void closeQuote() {
        --quoteDepth_;
        if (quoteDepth_ <= 0) {
            quoteDepth_ = 0;
            forward_.forwardInQuote = false;
        }
        forward_.quoteDepth = quoteDepth_;
    }

    std::string_view html_;
    CharacterView chars_;
    HtmlTagScanner scanner_;
    const RunTransform& transform_;
    LookAheadBudget budget_;
    PreBlockEnds preEnds_;
    SlidingWindow replyWindow_;
    std::string out_;
    ForwardState forward_;
    std::string_view rawText_;  // the raw-text element the walk is inside, or empty
    bool inHead_ = false;
    bool inHeadTitle_ = false;  // inside a title element of the open head
    bool inProsePre_ = false;
    bool inCodePre_ = false;
    std::vector<bool> quoteStack_;
    std::size_t blockquoteCount_ = 0;
    std::int64_t quoteDepth_ = 0;
    bool forwardDecided_ = false;
    bool restQuoted_ = false;
};

}  // namespace

std::string visibleHtmlRuns(std::string_view html, const RunTransform& transform) {
    if (html.empty()) return {};
    return VisibleRunWalker(html, transform).run();
}

void transformLines(std::string_view slice, const RunTransform& transform, std::string& output) {
    const CharacterView chars(slice);
    const std::size_t n = slice.size();
    std::size_t p = 0;
    while (p < n) {
        const std::size_t lineStart = p;
        std::size_t textStart = n;  // first character that is not white space
        std::size_t textEnd = p;    // just after the last such character
        std::size_t lineEnd = n;
        while (p < n) {
            const std::size_t after = chars.next(p);
            const std::string_view c = slice.substr(p, after - p);
            if (TextUnits::isLineBreak(c)) {
                lineEnd = p;
                break;
            }
            if (!TextUnits::isWhiteSpace(c)) {
                if (textStart == n) textStart = p;
                textEnd = after;
            }
            p = after;
        }
        if (p >= n) lineEnd = n;
        if (textStart == n) {
            output.append(slice.substr(lineStart, lineEnd - lineStart));
        } else {
            output.append(slice.substr(lineStart, textStart - lineStart));
            output.append(transform(slice.substr(textStart, textEnd - textStart)));
            output.append(slice.substr(textEnd, lineEnd - textEnd));
        }
        if (lineEnd == n) break;
        const std::size_t afterBreak = chars.next(lineEnd);
        output.append(slice.substr(lineEnd, afterBreak - lineEnd));
        p = afterBreak;
    }
}

}  // namespace HtmlTextTransformer
}  // namespace tolvane
