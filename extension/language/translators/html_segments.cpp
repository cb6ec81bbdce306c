#include "extension/language/translators/html_segments.h"

#include "extension/language/translators/html_character_references.h"
#include "extension/visible_text/character_view.h"
#include "extension/visible_text/text_units.h"
#include "platform/translation/verbatim_spans_as_read.h"

#include <algorithm>
#include <string_view>

namespace tolvane::HtmlTranslator {

Segment::Part Segment::Part::makeText(std::string text) {
    Part part;
    part.kind = Kind::text;
    part.text = std::move(text);
    return part;
}

namespace {

Segment::Part makeTag(Segment::Part::Kind kind, std::size_t id, std::string raw) {
    Segment::Part part;
    part.kind = kind;
    part.id = id;
    part.raw = std::move(raw);
    return part;
}

}  // namespace

Segment::Part Segment::Part::makeOpen(std::size_t id, std::string raw) {
    return makeTag(Kind::open, id, std::move(raw));
}

Segment::Part Segment::Part::makeClose(std::size_t id, std::string raw) {
    return makeTag(Kind::close, id, std::move(raw));
}

Segment::Part Segment::Part::makeVerbatim(std::size_t id, std::string raw, std::string text) {
    Part part = makeTag(Kind::verbatim, id, std::move(raw));
    part.text = std::move(text);
    return part;
}

const std::unordered_set<std::string_view>& inlineTags() {
    static const auto* names = new std::unordered_set<std::string_view>{
        "a",    "abbr",   "b",      "bdi", "bdo",  "big", "cite", "code", "dfn",
        "em",   "font",   "i",      "kbd", "mark", "q",   "s",    "samp", "small",
        "span", "strike", "strong", "sub", "sup",  "tt",  "u",    "var",
    };
    return *names;
}

std::size_t leadingWhiteSpaceEnd(std::string_view text, std::size_t from) {
    const CharacterView chars(text);
    std::size_t pos = from;
    while (pos < text.size()) {
        const std::size_t next = chars.next(pos);
        if (!TextUnits::isWhiteSpace(text.substr(pos, next - pos))) break;
        pos = next;
    }
    return pos;
}

std::size_t trailingWhiteSpaceStart(std::string_view text, std::size_t from) {
    const CharacterView chars(text);
    std::size_t keep = from;  // end of the last character that is not white space
    for (std::size_t pos = from; pos < text.size();) {
        const std::size_t next = chars.next(pos);
        if (!TextUnits::isWhiteSpace(text.substr(pos, next - pos))) keep = next;
        pos = next;
    }
    return keep;
}

bool isWordBreak(const Token& token) {
    return token.kind == Token::Kind::tag && !token.closing && token.name == "wbr";
}

namespace {

bool isRun(const Token& token) {
    return token.kind == Token::Kind::run;
}

// One run of a segment: its text as written and decoded, and the stretch of it that lies between
// the segment's leading and trailing white space.
struct SegmentRun {
    std::string_view written;
    DecodedText decoded;
    std::size_t begin = 0;  // decoded offsets
    std::size_t end = 0;
    std::size_t readerStart = 0;  // where its text starts in the segment's reader text

    std::string_view decodedSlice(std::size_t from, std::size_t to) const {
        return std::string_view(decoded.text).substr(from, to - from);
    }
    // The written text of the decoded stretch [from, to), widened to whole references (from and
    // to are moved with it).
    std::string_view writtenSlice(std::size_t& from, std::size_t& to) const {
        const std::size_t writtenFrom = decoded.writtenOffset(from, false);
        const std::size_t writtenTo = decoded.writtenOffset(to, true);
        return written.substr(writtenFrom, writtenTo - writtenFrom);
    }
};

// A stretch of the segment that goes back as written: from decoded offset `from` of run
// `firstRun` to offset `to` of run `lastRun`.
struct KeptStretch {
    std::size_t firstRun = 0;
    std::size_t from = 0;
    std::size_t lastRun = 0;
    std::size_t to = 0;
};

// The addresses, links and paths of the segment's text, read across its tags, that the service
// could not give back as written: those that markup stands inside, and those that a character
// reference spells part of (escaping the decoded text would not write it again).
std::vector<KeptStretch> keptStretches(std::vector<SegmentRun>& runs) {
    std::string reader;
    for (SegmentRun& run : runs) {
        run.readerStart = reader.size();
        reader.append(run.decodedSlice(run.begin, run.end));
    }
    // The run that holds the reader's character at offset (runs left empty hold none).
    const auto runAt = [&](std::size_t offset) {
        const auto after = std::upper_bound(
            runs.begin(), runs.end(), offset,
            [](std::size_t at, const SegmentRun& run) { return at < run.readerStart; });
        return static_cast<std::size_t>(after - runs.begin()) - 1;
    };
    std::vector<KeptStretch> stretches;
    for (const VerbatimSpans::Span& span : VerbatimSpans::findAsRead(reader)) {
        if (span.kind == VerbatimSpans::Kind::marker) continue;
        KeptStretch stretch;
        stretch.firstRun = runAt(span.start);
        stretch.lastRun = runAt(span.start + span.length - 1);
        const SegmentRun& first = runs[stretch.firstRun];
        const SegmentRun& last = runs[stretch.lastRun];
        stretch.from = span.start - first.readerStart + first.begin;
        stretch.to = span.start + span.length - last.readerStart + last.begin;
        first.decoded.writtenOffset(stretch.from, false);  // widened to whole references
        last.decoded.writtenOffset(stretch.to, true);
        if (stretch.firstRun == stretch.lastRun) {
            std::size_t from = stretch.from;
            std::size_t to = stretch.to;
            const std::string_view written = first.writtenSlice(from, to);
            if (written == escapeText(first.decodedSlice(from, to))) continue;
        }
        stretches.push_back(stretch);
    }
    return stretches;
}

// Writes a segment's parts from its runs and tags, with kept stretches and word-break tags as
// verbatim parts. Opening tags and verbatim parts are numbered in document order.
class PartWriter {
  public:
    explicit PartWriter(std::vector<Segment::Part>& parts) : parts_(parts) {}

    void text(std::string_view decoded) { pending_.append(decoded); }

    void tag(const Token& token) {
        if (keeping_) {
            kept_.push_back({{}, {}, &token});
            return;
        }
        if (isWordBreak(token)) {
            appendVerbatim(token.raw, {});
            return;
        }
        flushText();
        if (!token.closing) {
            open_.push_back(nextId_);
            parts_.push_back(Segment::Part::makeOpen(nextId_++, token.raw));
        } else if (!open_.empty()) {
            parts_.push_back(Segment::Part::makeClose(open_.back(), token.raw));
            open_.pop_back();
        }
    }

    bool keeping() const { return keeping_; }

    void startKeeping() {
        keeping_ = true;
        kept_.clear();
    }

    // Text of a kept stretch: written as it stood, read decoded.
    void keptText(std::string_view written, std::string_view decoded) {
        kept_.push_back({std::string(written), std::string(decoded), nullptr});
    }

    // The kept stretch becomes one verbatim part when the tags inside it pair up among
    // themselves; otherwise its tags stay parts of their own and the texts between them are
    // verbatim.
    void endKeeping() {
        keeping_ = false;
        if (paired()) {
            std::string raw;
            std::string read;
            for (const Element& element : kept_) {
                raw += element.tag != nullptr ? element.tag->raw : element.written;
                read += element.decoded;
            }
            appendVerbatim(raw, read);
            return;
        }
        for (const Element& element : kept_) {
            if (element.tag != nullptr) {
                tag(*element.tag);
            } else {
                appendVerbatim(element.written, element.decoded);
            }
        }
    }

    // The parts start and end with a text part.
    void finish() {
        if (!pending_.empty() || parts_.empty() || parts_.back().kind != Segment::Part::Kind::text)
            parts_.push_back(Segment::Part::makeText(std::move(pending_)));
    }

  private:
    struct Element {
        std::string written;
        std::string decoded;
        const Token* tag = nullptr;
    };

    bool paired() const {
        std::size_t depth = 0;
        for (const Element& element : kept_) {
            if (element.tag == nullptr || isWordBreak(*element.tag)) continue;
            if (!element.tag->closing) {
                ++depth;
            } else if (depth == 0) {
                return false;
            } else {
                --depth;
            }
        }
        return depth == 0;
    }

    // The text before a tag or a verbatim part becomes a part; the first part is always text.
    void flushText() {
        if (pending_.empty() && !parts_.empty()) return;
        parts_.push_back(Segment::Part::makeText(std::move(pending_)));
        pending_.clear();
    }

    // Next to a verbatim part with no text between, the two become one.
    void appendVerbatim(std::string_view raw, std::string_view read) {
        if (pending_.empty() && !parts_.empty() &&
            parts_.back().kind == Segment::Part::Kind::verbatim) {
            parts_.back().raw.append(raw);
            parts_.back().text.append(read);
            return;
        }
        flushText();
        parts_.push_back(
            Segment::Part::makeVerbatim(nextId_++, std::string(raw), std::string(read)));
    }

    std::vector<Segment::Part>& parts_;
    std::string pending_;
    std::size_t nextId_ = 1;
    std::vector<std::size_t> open_;
    bool keeping_ = false;
    std::vector<Element> kept_;
};

// One group whose tags all have partners in it becomes one segment.
Segment buildSegment(const std::vector<std::size_t>& group, std::size_t begin, std::size_t end,
                     const std::vector<Token>& tokens, const std::vector<std::string_view>& runs,
                     const std::vector<bool>& rawRuns) {
    Segment segment;
    segment.firstToken = group[begin];
    segment.lastToken = group[end - 1];
    std::vector<SegmentRun> segmentRuns;
    for (std::size_t k = begin; k < end; ++k) {
        const Token& token = tokens[group[k]];
        if (isRun(token)) {
            const std::string_view run = runs[token.index];
            segment.originalHtml.append(run);
            const bool raw = token.index < rawRuns.size() && rawRuns[token.index];
            segment.rawText = segment.rawText || raw;
            SegmentRun segmentRun;
            segmentRun.written = run;
            segmentRun.decoded =
                raw ? DecodedText{std::string(run), {}} : decodeEntitiesMapped(run);
            segmentRun.end = segmentRun.decoded.text.size();
            segmentRuns.push_back(std::move(segmentRun));
        } else if (token.kind == Token::Kind::tag) {
            segment.originalHtml.append(token.raw);
        }
    }
    if (segmentRuns.empty()) return segment;

    // The white space around the segment's text goes back as written, references included.
    SegmentRun& first = segmentRuns.front();
    first.begin = leadingWhiteSpaceEnd(first.decoded.text, 0);
    segment.leading = first.written.substr(0, first.decoded.writtenOffset(first.begin, false));
    SegmentRun& last = segmentRuns.back();
    last.end = trailingWhiteSpaceStart(last.decoded.text, last.begin);
    segment.trailing = last.written.substr(last.decoded.writtenOffset(last.end, true));

    // One run without references holds no address that the service could not give back itself.
    const bool mayKeep =
        !segment.rawText && (segmentRuns.size() > 1 || !first.decoded.references.empty());
    const std::vector<KeptStretch> stretches =
        mayKeep ? keptStretches(segmentRuns) : std::vector<KeptStretch>{};
    PartWriter writer(segment.parts);
    std::size_t runIndex = 0;
    std::size_t nextStretch = 0;
    for (std::size_t k = begin; k < end; ++k) {
        const Token& token = tokens[group[k]];
        if (token.kind == Token::Kind::tag) {
            writer.tag(token);
            continue;
        }
        if (!isRun(token)) continue;
        const SegmentRun& run = segmentRuns[runIndex];
        std::size_t pos = run.begin;
        while (nextStretch < stretches.size()) {
            const KeptStretch& stretch = stretches[nextStretch];
            if (!writer.keeping()) {
                if (stretch.firstRun != runIndex) break;
                writer.text(run.decodedSlice(pos, stretch.from));
                pos = stretch.from;
                writer.startKeeping();
            }
            if (stretch.lastRun != runIndex) break;
            std::size_t from = pos;
            std::size_t to = stretch.to;
            writer.keptText(run.writtenSlice(from, to), run.decodedSlice(from, to));
            pos = to;
            writer.endKeeping();
            ++nextStretch;
        }
        if (writer.keeping()) {
            std::size_t from = pos;
            std::size_t to = run.end;
            writer.keptText(run.writtenSlice(from, to), run.decodedSlice(from, to));
        } else {
            writer.text(run.decodedSlice(pos, run.end));
        }
        ++runIndex;
    }
    writer.finish();
    return segment;
}

}  // namespace

std::vector<Segment> makeSegments(const std::vector<std::size_t>& group,
                                  const std::vector<Token>& tokens,
                                  const std::vector<std::string_view>& runs,
                                  const std::vector<bool>& rawRuns) {
    // Every piece that splitting produces is a contiguous range of the group (unmatched tags and
    // the tags that would open a piece are the only things dropped, and they lie between
    // pieces), so pending work is a stack of ranges, taken last-in first-out to keep document
    // order.
    struct Range {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Segment> segments;
    std::vector<Range> work{{0, group.size()}};
    std::vector<bool> unmatched;
    std::vector<std::pair<std::string_view, std::size_t>> stack;
    std::vector<Range> pieces;
    while (!work.empty()) {
        Range range = work.back();
        work.pop_back();
        while (range.end > range.begin && !isRun(tokens[group[range.end - 1]])) --range.end;
        if (range.begin == range.end) continue;

        unmatched.assign(range.end - range.begin, false);
        stack.clear();
        bool anyUnmatched = false;
        for (std::size_t k = range.begin; k < range.end; ++k) {
            const Token& token = tokens[group[k]];
            if (token.kind != Token::Kind::tag || isWordBreak(token)) continue;
            if (!token.closing) {
                stack.emplace_back(token.name, k);
            } else if (stack.empty() || stack.back().first != token.name) {
                unmatched[k - range.begin] = true;
                anyUnmatched = true;
            } else {
                stack.pop_back();
            }
        }
        for (const auto& entry : stack) {
            unmatched[entry.second - range.begin] = true;
            anyUnmatched = true;
        }
        if (!anyUnmatched) {
            segments.push_back(buildSegment(group, range.begin, range.end, tokens, runs, rawRuns));
            continue;
        }

        pieces.clear();
        std::size_t pieceBegin = range.end;  // none open
        for (std::size_t k = range.begin; k < range.end; ++k) {
            if (unmatched[k - range.begin]) {
                if (pieceBegin != range.end) pieces.push_back({pieceBegin, k});
                pieceBegin = range.end;
            } else if (pieceBegin == range.end) {
                if (isRun(tokens[group[k]])) pieceBegin = k;  // a piece never starts with a tag
            }
        }
        if (pieceBegin != range.end) pieces.push_back({pieceBegin, range.end});
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) work.push_back(*it);
    }
    return segments;
}

std::vector<Segment> groupSegments(const std::vector<Token>& tokens,
                                   const std::vector<std::string_view>& runs,
                                   const std::vector<bool>& rawRuns) {
    std::vector<Segment> segments;
    std::vector<std::size_t> group;
    const auto& inline_ = inlineTags();
    const auto endGroup = [&] {
        if (group.empty()) return;
        for (Segment& segment : makeSegments(group, tokens, runs, rawRuns)) {
            segments.push_back(std::move(segment));
        }
        group.clear();
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (isRun(token)) {
            group.push_back(i);
        } else if ((token.kind == Token::Kind::tag && !token.selfClosing &&
                    inline_.count(token.name) > 0) ||
                   isWordBreak(token)) {
            if (!group.empty()) group.push_back(i);
        } else {
            endGroup();
        }
    }
    endGroup();
    return segments;
}

bool hasLetters(const Segment& segment) {
    for (const Segment::Part& part : segment.parts) {
        if (part.kind != Segment::Part::Kind::text) continue;
        const CharacterView chars(part.text);
        for (std::size_t pos = 0; pos < part.text.size();) {
            const std::size_t next = chars.next(pos);
            if (TextUnits::isLetter(std::string_view(part.text).substr(pos, next - pos)))
                return true;
            pos = next;
        }
    }
    return false;
}

}  // namespace tolvane::HtmlTranslator
