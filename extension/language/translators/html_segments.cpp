#include "extension/language/translators/html_segments.h"

#include "extension/language/translators/html_character_references.h"
#include "extension/visible_text/character_view.h"
#include "extension/visible_text/text_units.h"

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

const std::unordered_set<std::string_view>& inlineTags() {
    static const auto* names = new std::unordered_set<std::string_view>{
        "a",    "abbr",   "b",      "bdi", "bdo",  "big", "cite", "code", "dfn",
        "em",   "font",   "i",      "kbd", "mark", "q",   "s",    "samp", "small",
        "span", "strike", "strong", "sub", "sup",  "tt",  "u",    "var",
    };
    return *names;
}

namespace {

bool isRun(const Token& token) {
    return token.kind == Token::Kind::run;
}

// The white space that a segment's first text begins with, cut off (in place) and described.
std::string cutLeadingWhitespace(std::string& text) {
    const CharacterView chars(text);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t next = chars.next(pos);
        if (!TextUnits::isWhiteSpace(std::string_view(text).substr(pos, next - pos))) break;
        pos = next;
    }
    if (pos == 0) return {};
    const bool lineFeed = text.find('\n') < pos;
    text.erase(0, pos);
    return lineFeed ? "\n" : " ";
}

std::string cutTrailingWhitespace(std::string& text) {
    const CharacterView chars(text);
    std::size_t keep = 0;  // end of the last character that is not white space
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t next = chars.next(pos);
        if (!TextUnits::isWhiteSpace(std::string_view(text).substr(pos, next - pos))) keep = next;
        pos = next;
    }
    if (keep == text.size()) return {};
    const bool lineFeed = text.find('\n', keep) != std::string::npos;
    text.erase(keep);
    return lineFeed ? "\n" : " ";
}

// One group whose tags all have partners in it becomes one segment.
Segment buildSegment(const std::vector<std::size_t>& group, std::size_t begin, std::size_t end,
                     const std::vector<Token>& tokens, const std::vector<std::string_view>& runs,
                     const std::vector<bool>& rawRuns) {
    Segment segment;
    segment.firstToken = group[begin];
    segment.lastToken = group[end - 1];
    std::size_t nextId = 1;
    std::vector<std::size_t> open;
    for (std::size_t k = begin; k < end; ++k) {
        const Token& token = tokens[group[k]];
        if (isRun(token)) {
            const std::string_view run = runs[token.index];
            segment.originalHtml.append(run);
            const bool raw = token.index < rawRuns.size() && rawRuns[token.index];
            segment.rawText = segment.rawText || raw;
            segment.parts.push_back(
                Segment::Part::makeText(raw ? std::string(run) : decodeEntities(run)));
        } else if (token.kind == Token::Kind::tag) {
            segment.originalHtml.append(token.raw);
            if (!token.closing) {
                open.push_back(nextId);
                segment.parts.push_back(Segment::Part::makeOpen(nextId, token.raw));
                ++nextId;
            } else if (!open.empty()) {
                segment.parts.push_back(Segment::Part::makeClose(open.back(), token.raw));
                open.pop_back();
            }
        }
    }
    if (!segment.parts.empty() && segment.parts.front().kind == Segment::Part::Kind::text) {
        segment.leading = cutLeadingWhitespace(segment.parts.front().text);
    }
    if (!segment.parts.empty() && segment.parts.back().kind == Segment::Part::Kind::text) {
        segment.trailing = cutTrailingWhitespace(segment.parts.back().text);
    }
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
            if (token.kind != Token::Kind::tag) continue;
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
        } else if (token.kind == Token::Kind::tag && !token.selfClosing &&
                   inline_.count(token.name) > 0) {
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
