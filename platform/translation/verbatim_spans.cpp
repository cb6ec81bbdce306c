#include "platform/translation/verbatim_spans.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <optional>

namespace tolvane {
namespace VerbatimSpans {

namespace {

constexpr std::size_t kMaxSchemeLength = 32;
constexpr std::string_view kClosingBrackets = ")]}";
constexpr std::string_view kOpeningBrackets = "([{";

struct CodePoint {
    UChar32 value = -1;  // negative where the bytes are not well-formed
    std::size_t length = 1;
};

bool isAsciiLetter(UChar32 c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiAlnum(UChar32 c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

bool isAlnum(UChar32 c) {
    return c >= 0 && (c < 0x80 ? isAsciiAlnum(c) : u_isalnum(c) != 0);
}

// Whether c ends a web address or a path.
bool endsAddress(UChar32 c) {
    if (c < 0x80) {
        return c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"' || c == '`';
    }
    return u_isUWhiteSpace(c) || u_hasBinaryProperty(c, UCHAR_QUOTATION_MARK) || u_iscntrl(c) ||
           u_charType(c) == U_SPACE_SEPARATOR;
}

// Punctuation that closes a sentence, never the last character of an address.
bool isClosingPunctuation(char c) {
    return std::string_view(".,;:!?*_~'").find(c) != std::string_view::npos;
}

// What may be trimmed off the end of an address: closing punctuation and closing brackets.
bool isTrimmable(char c) {
    return isClosingPunctuation(c) || kClosingBrackets.find(c) != std::string_view::npos;
}

bool isLocalPartCharacter(UChar32 c) {
    return isAlnum(c) || (c >= 0 && c < 0x80 &&
                          std::string_view("._%+-").find(char(c)) != std::string_view::npos);
}

bool isLabelCharacter(UChar32 c) {
    return isAlnum(c) || c == '-';
}

// The run of address characters a start lies in, with what trimming its end needs.
struct Run {
    std::size_t end = 0;  // the first character that ends an address, or the text's end
    // The closing tail [tailStart, end): the characters trimming may drop, and where the
    // closing brackets of each kind (")", "]", "}") stand in it, in text order.
    std::size_t tailStart = 0;
    std::array<std::vector<std::size_t>, 3> closers;
    // Opened minus closed brackets of each kind in [balanceFrom, tailStart).
    std::size_t balanceFrom = 0;
    std::array<long, 3> balance{};
    // No "/" followed by another character in [segmentsFrom, nextSegment): where a path's
    // next segment starts (`end` when none does).
    std::size_t segmentsFrom = 0;
    std::size_t nextSegment = 0;
};

// One pass over a text for its stretches. A web address or a path runs to the end of its run of
// address characters, then gives back its closing punctuation and the closing brackets it does
// not open; every start inside the same run shares that end, so the run, its closing tail and
// the bracket balance up to it are kept and carried forward from one start to the next, never
// read again from the start. Every read of the text is counted, for the tests that hold the work
// to the text's length.
class Scanner {
  public:
    Scanner(std::string_view text, std::size_t& reads) : text_(text), reads_(reads) {}

    std::vector<Span> find() {
        std::vector<Span> spans;
        std::size_t pos = 0;
        while (pos < text_.size()) {
            if (const std::size_t length = markerLength(pos)) {
                spans.push_back({pos, length, Kind::marker});
                pos += length;
                continue;
            }
            if (mayStartAt(pos)) {
                std::optional<Span> found;
                if (const std::size_t length = webAddressLength(pos)) {
                    found = Span{pos, length, Kind::webAddress};
                } else if (const std::size_t length = filePathLength(pos)) {
                    found = Span{pos, length, Kind::filePath};
                } else if (const std::size_t length = emailAddressLength(pos)) {
                    found = Span{pos, length, Kind::emailAddress};
                }
                if (found) {
                    spans.push_back(*found);
                    pos += found->length;
                    continue;
                }
            }
            pos += at(pos).length;
        }
        return spans;
    }

    std::size_t markerLength(std::size_t pos) {
        std::size_t i = pos;
        if (i >= text_.size() || byte(i) != '<') return 0;
        ++i;
        if (i < text_.size() && byte(i) == '/') ++i;
        if (i >= text_.size() || byte(i) != 'x') return 0;
        ++i;
        const std::size_t digits = i;
        while (i < text_.size() && isDigit(byte(i))) ++i;
        if (i == digits || i >= text_.size() || byte(i) != '>') return 0;
        return i + 1 - pos;
    }

  private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    char byte(std::size_t pos) {
        ++reads_;
        return text_[pos];
    }

    CodePoint at(std::size_t pos) {
        ++reads_;
        const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data());
        const auto length = static_cast<int32_t>(text_.size());
        auto i = static_cast<int32_t>(pos);
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        return {c, static_cast<std::size_t>(i) - pos};
    }

    UChar32 before(std::size_t pos) {
        ++reads_;
        const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data());
        auto i = static_cast<int32_t>(pos);
        UChar32 c = 0;
        U8_PREV(bytes, 0, i, c);
        return c;
    }

    // Whether a stretch may start at pos: where a word may start.
    bool mayStartAt(std::size_t pos) {
        if (pos == 0) return true;
        const UChar32 c = before(pos);
        if (c < 0) return false;
        if (c < 0x80) {
            return c <= 0x20 || c == 0x7F ||
                   std::string_view("([{<>\"'`,;:").find(char(c)) != std::string_view::npos;
        }
        if (u_isUWhiteSpace(c) || c == 0x00BF || c == 0x00A1) return true;
        const auto type = static_cast<UCharCategory>(u_charType(c));
        return type == U_START_PUNCTUATION || type == U_INITIAL_PUNCTUATION ||
               type == U_FINAL_PUNCTUATION;
    }

    // The run that a web address or a path starting at `start` would be cut from. Starts come in
    // text order, so a start inside the run kept last only carries its balance forward.
    const Run& runAt(std::size_t start) {
        if (run_ && start >= run_->balanceFrom && start <= run_->end) {
            const std::size_t counted = std::min(start, run_->tailStart);
            for (std::size_t i = run_->balanceFrom; i < counted; ++i) {
                countBracket(byte(i), -1);
            }
            run_->balanceFrom = std::max(run_->balanceFrom, counted);
            if (start > run_->tailStart) run_->balanceFrom = start;
            return *run_;
        }
        run_.emplace();
        Run& run = *run_;
        run.end = start;
        while (run.end < text_.size()) {
            const CodePoint c = at(run.end);
            if (c.value < 0 || endsAddress(c.value)) break;
            run.end += c.length;
        }
        run.tailStart = run.end;
        while (run.tailStart > start && isTrimmable(byte(run.tailStart - 1))) --run.tailStart;
        for (std::size_t i = run.tailStart; i < run.end; ++i) {
            const std::size_t kind = kClosingBrackets.find(byte(i));
            if (kind != std::string_view::npos) run.closers[kind].push_back(i);
        }
        run.balanceFrom = start;
        for (std::size_t i = start; i < run.tailStart; ++i) countBracket(byte(i), +1);
        run.segmentsFrom = run.end + 1;  // nothing known yet
        run.nextSegment = run.end;
        return run;
    }

    // Adds `sign` to the balance of the bracket c opens (+) or closes (-), if any.
    void countBracket(char c, long sign) {
        if (const std::size_t kind = kOpeningBrackets.find(c); kind != std::string_view::npos) {
            run_->balance[kind] += sign;
        } else if (const std::size_t kind = kClosingBrackets.find(c);
                   kind != std::string_view::npos) {
            run_->balance[kind] -= sign;
        }
    }

    // The end of the run from `start` without the punctuation that closes a sentence or a
    // closing bracket that the stretch does not open. Going back over the tail, a closing bracket
    // stays once the brackets of its kind that the stretch opens before the tail outnumber those
    // it closes up to it: the last one to stay is the b-th of its kind in the tail, b being that
    // balance, and the stretch ends after the last bracket of any kind that stays.
    std::size_t trimmedEnd(std::size_t start) {
        const Run& run = runAt(start);
        if (start >= run.tailStart) return start;  // nothing but closing characters
        std::size_t end = run.tailStart;
        for (std::size_t kind = 0; kind < run.closers.size(); ++kind) {
            const std::vector<std::size_t>& closers = run.closers[kind];
            const long balance = run.balance[kind];
            if (balance <= 0 || closers.empty()) continue;
            const auto kept =
                std::min<std::size_t>(static_cast<std::size_t>(balance), closers.size());
            end = std::max(end, closers[kept - 1] + 1);
        }
        return end;
    }

    // Where the first path segment after a "/" starts at or after `pos` in the current run (the
    // run's end when none does).
    std::size_t nextSegmentStart(std::size_t pos) {
        Run& run = *run_;
        if (pos >= run.segmentsFrom && pos <= run.nextSegment) return run.nextSegment;
        std::size_t i = std::max(pos, std::size_t{1});
        while (i < run.end && !(byte(i - 1) == '/' && byte(i) != '/')) ++i;
        run.segmentsFrom = pos;
        run.nextSegment = std::min(i, run.end);
        return run.nextSegment;
    }

    bool holdsAlnum(std::size_t start, std::size_t end) {
        for (std::size_t pos = start; pos < end;) {
            const CodePoint c = at(pos);
            if (isAlnum(c.value)) return true;
            pos += c.length;
        }
        return false;
    }

    bool startsWithIgnoringCase(std::size_t pos, std::string_view prefix) {
        if (text_.size() - pos < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = byte(pos + i);
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    }

    // Length of the prefix that makes a web address at pos ("https://", "mailto:", "www."), or
    // 0.
    std::size_t webPrefixLength(std::size_t pos) {
        if (startsWithIgnoringCase(pos, "www.")) return 4;
        if (pos >= text_.size() || !isAsciiLetter(static_cast<unsigned char>(byte(pos)))) return 0;
        std::size_t i = pos + 1;
        while (i < text_.size() && i - pos <= kMaxSchemeLength) {
            const char c = byte(i);
            if (!isAsciiAlnum(static_cast<unsigned char>(c)) && c != '+' && c != '.' && c != '-') {
                break;
            }
            ++i;
        }
        if (startsWithIgnoringCase(i, "://")) return i + 3 - pos;
        if (i - pos == 6 && i < text_.size() && byte(i) == ':' &&
            startsWithIgnoringCase(pos, "mailto:")) {
            return 7;
        }
        return 0;
    }

    // A web address whose body holds no letter or digit fails only where no later web address
    // can start before its end (one would bring its letters), so these reads never overlap.
    std::size_t webAddressLength(std::size_t pos) {
        const std::size_t prefix = webPrefixLength(pos);
        if (prefix == 0) return 0;
        const std::size_t end = trimmedEnd(pos);
        if (end <= pos + prefix || !holdsAlnum(pos + prefix, end)) return 0;
        return end - pos;
    }

    std::size_t filePathLength(std::size_t pos) {
        std::size_t prefix = 0;
        bool drive = false;
        if (startsWithIgnoringCase(pos, "~/")) {
            prefix = 2;
        } else if (text_.size() - pos >= 3 &&
                   isAsciiLetter(static_cast<unsigned char>(byte(pos))) && byte(pos + 1) == ':' &&
                   (byte(pos + 2) == '\\' || byte(pos + 2) == '/')) {
            prefix = 3;
            drive = true;
        } else if (byte(pos) == '/') {
            prefix = 1;
        } else {
            return 0;
        }
        const std::size_t body = pos + prefix;
        // "//", "~//", "C:\\": no path, whatever follows.
        if (body < text_.size() && (byte(body) == '/' || (drive && byte(body) == '\\'))) return 0;
        const std::size_t end = trimmedEnd(pos);
        if (end <= body) return 0;
        // The "~" or the drive is a segment and the body starts another; after a bare "/", a
        // second segment must start after a later "/".
        if (prefix == 1 && nextSegmentStart(body + 1) >= end) return 0;
        return end - pos;
    }

    bool isLetterLabel(std::size_t start, std::size_t end) {
        std::size_t letters = 0;
        for (std::size_t pos = start; pos < end;) {
            const CodePoint c = at(pos);
            if (c.value < 0 || !(c.value < 0x80 ? isAsciiLetter(c.value) : u_isalpha(c.value))) {
                return false;
            }
            ++letters;
            pos += c.length;
        }
        return letters >= 2;
    }

    // Reads only characters of a local part and labels, none of which may precede a start, so
    // the reads of two starts never overlap.
    std::size_t emailAddressLength(std::size_t pos) {
        std::size_t i = pos;
        while (i < text_.size()) {
            const CodePoint c = at(i);
            if (!isLocalPartCharacter(c.value)) break;
            i += c.length;
        }
        if (i == pos || i >= text_.size() || byte(i) != '@' || byte(pos) == '.' ||
            byte(i - 1) == '.') {
            return 0;
        }
        // Labels after the "@": the ends of every label, so that a last label that is no
        // top-level domain can be given up.
        std::vector<std::size_t> labelEnds;
        std::size_t labelStart = i + 1;
        for (;;) {
            std::size_t j = labelStart;
            while (j < text_.size()) {
                const CodePoint c = at(j);
                if (!isLabelCharacter(c.value)) break;
                j += c.length;
            }
            if (j == labelStart) break;
            labelEnds.push_back(j);
            if (j + 1 >= text_.size() || byte(j) != '.') break;
            if (!isLabelCharacter(at(j + 1).value)) break;
            labelStart = j + 1;
        }
        while (labelEnds.size() >= 2) {
            const std::size_t end = labelEnds.back();
            const std::size_t lastStart = labelEnds[labelEnds.size() - 2] + 1;
            if (isLetterLabel(lastStart, end)) return end - pos;
            labelEnds.pop_back();
        }
        return 0;
    }

    std::string_view text_;
    std::size_t& reads_;
    std::optional<Run> run_;
};

}  // namespace

std::size_t markerLength(std::string_view text, std::size_t pos) {
    std::size_t reads = 0;
    return Scanner(text, reads).markerLength(pos);
}

std::vector<Span> find(std::string_view text) {
    std::size_t reads = 0;
    return find(text, reads);
}

std::vector<Span> find(std::string_view text, std::size_t& charactersRead) {
    return Scanner(text, charactersRead).find();
}

}  // namespace VerbatimSpans
}  // namespace tolvane
