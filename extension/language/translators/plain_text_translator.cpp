#include "extension/language/translators/plain_text_translator.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "extension/language/translators/closing_line_reading.h"
#include "extension/language/translators/sign_off_words.h"
#include "extension/visible_text/character_view.h"
#include "extension/visible_text/html_text_transformer.h"
#include "extension/visible_text/text_units.h"

namespace tolvane {

namespace {

using PlainTextTranslator::Block;

constexpr std::array<std::string_view, 4> kBulletMarkers = {"- ", "* ", "\u2022 ", "\u2013 "};

size_t characterCount(std::string_view text) {
    CharacterView chars(text);
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos = chars.next(pos)) ++count;
    return count;
}

// Every word, lower-cased, is an address: a link, a www. name, an e-mail address or an <http…>.
bool isLinkLine(std::string_view text) {
    CharacterView chars(text);
    std::vector<std::string_view> words;
    size_t wordStart = std::string_view::npos;
    for (size_t pos = 0; pos < text.size(); pos = chars.next(pos)) {
        if (TextUnits::isWhiteSpace(chars.at(pos))) {
            if (wordStart != std::string_view::npos)
                words.push_back(text.substr(wordStart, pos - wordStart));
            wordStart = std::string_view::npos;
        } else if (wordStart == std::string_view::npos) {
            wordStart = pos;
        }
    }
    if (wordStart != std::string_view::npos) words.push_back(text.substr(wordStart));
    if (words.empty()) return false;
    for (auto word : words) {
        const std::string lower = TextUnits::lowercased(word);
        const bool address =
            TextUnits::contains(lower, "://") || TextUnits::startsWith(lower, "www.") ||
            TextUnits::contains(lower, "@") || TextUnits::startsWith(lower, "<http");
        if (!address) return false;
    }
    return true;
}

// The header fields that keep a forwarded message's header block open; a field of any other name
// ends the block and is read like any other line.
bool isHeaderField(std::string_view trimmed) {
    static constexpr std::string_view fields[] = {"from:", "to:", "subject:", "date:", "cc:"};
    const std::string lower = TextUnits::lowercasedPrefix(trimmed, 16);
    for (auto field : fields) {
        if (TextUnits::startsWith(lower, field)) return true;
    }
    return false;
}

size_t blankRunLength(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && (text[n] == ' ' || text[n] == '\t')) ++n;
    return n;
}

// What a line is to the translator: kept as it stands, or prose that starts a paragraph or
// continues the one before it.
struct LineRole {
    enum class Kind { verbatim, prose };

    Kind kind = Kind::verbatim;
    bool startsParagraph = false;
    bool listItem = false;
    std::string indent;     // prose: written before the paragraph (indentation, list marker)
    std::string_view text;  // prose: the line's text, trimmed

    static LineRole verbatim() { return {}; }
    static LineRole prose(bool starts, std::string indent, std::string_view text,
                          bool listItem = false) {
        return {Kind::prose, starts, listItem, std::move(indent), text};
    }
};

// "-- " alone on a line opens a signature (and "--", as many programs write it once they strip
// trailing white space): what follows is the sender's own block, kept as written.
bool isSignatureSeparator(std::string_view line) {
    return line == "-- " || line == "--";
}

// A closing line is short: a sign-off, a name, an address or a telephone line. Hard-wrapped
// prose fills its lines to about 72 columns, so all but its last line are far longer.
constexpr size_t kShortLineCharacters = 40;

bool isShortLine(std::string_view text) {
    return characterCount(text) <= kShortLineCharacters;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool endsSentence(std::string_view text) {
    for (std::string_view end : {".", "!", "?", ":", ";", "\u2026"}) {
        if (endsWith(text, end)) return true;
    }
    return false;
}

// The next line of a wrapped sentence goes on in lower case; the lines of a closing block (a
// name after "Saludos,", a street after a name) each begin anew.
bool beginsLowerCase(std::string_view text) {
    if (text.empty()) return false;
    return u_islower(static_cast<UChar32>(TextUnits::firstScalar(text))) != 0;
}

// The words, lower-cased, whose full stop is their own where a closing line ends: a company's
// legal ending in the languages offered (English "Inc.", "Ltd.", "Corp.", "Co.", German "GmbH.",
// Spanish "Cía.", French "Cie.", Portuguese "Lda.", "Ltda.") and a name's "Jr." or "Sr.". Short
// and closed on purpose: any other capitalised word before a stop ("Ana.", "Año.") is the last
// word of a sentence. Endings with a stop inside ("S.L.", "S.A.", "e.V.") need no entry.
constexpr std::array<std::string_view, 11> kAbbreviationsEndingNoSentence = {
    "inc.", "ltd.", "corp.", "co.", "gmbh.", "c\u00eda.", "cie.", "lda.", "ltda.", "jr.", "sr."};

// A word with a full stop inside it is an abbreviation: "S.L.", "S.A.", "e.V.".
bool hasInnerStop(std::string_view word) {
    return word.size() >= 2 && word.substr(0, word.size() - 1).find('.') != std::string_view::npos;
}

// The last word ends with an abbreviation's full stop, not a sentence's: one with a stop inside
// it ("S.L.", "e.V.") or a known ending ("Acme Inc.", "Pérez Jr.").
bool endsWithAbbreviation(std::string_view text) {
    const size_t space = text.find_last_of(" \t");
    const std::string_view word = space == std::string_view::npos ? text : text.substr(space + 1);
    if (word.size() < 2 || endsWith(word, "..")) return false;
    if (hasInnerStop(word)) return true;
    const std::string lower = TextUnits::lowercased(word);
    for (std::string_view known : kAbbreviationsEndingNoSentence) {
        if (lower == known) return true;
    }
    return false;
}

// A closing line that ends a sentence ("Gracias.", "¿Vienes?", "Hasta luego…") is prose, however
// it is capitalised.
bool closesSentence(std::string_view text) {
    for (std::string_view end : {"!", "?", "\u2026"}) {
        if (endsWith(text, end)) return true;
    }
    return endsWith(text, ".") && !endsWithAbbreviation(text);
}

// A line holds no prose when it reads as a name, a company or an address: every word with a
// letter begins with a capital, but for short joining words ("de", "of", "la", "van") and
// abbreviations ("Musikverein e.V."), and the line neither ends like a sign-off ("Saludos,") nor
// ends a sentence.
bool holdsNoProse(std::string_view text) {
    if (endsWith(text, ",") || closesSentence(text)) return false;
    bool capitalised = false;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(pos, end - pos);
        pos = end;
        if (word.empty() || !TextUnits::containsLetter(word)) continue;
        if (beginsLowerCase(word)) {
            if (characterCount(word) > 3 && !hasInnerStop(word)) return false;
        } else {
            capitalised = true;
        }
    }
    return capitalised;
}

// The words of a line, split at spaces.
std::vector<std::string_view> spaceSeparatedWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) words.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

// The longest abbreviation of a floor's side: "izq", "dcha", "izda", "Esq", "Dto".
constexpr size_t kSideAbbreviationCharacters = 5;

// An address ends with the abbreviation of its floor's side after the number ("3º izq.",
// "2 dcha.", "3.º Esq.", "1º Dto."): a short word with a stop right after a word with a number,
// written in lower case or capitalised.
bool endsWithSideAbbreviation(std::string_view text) {
    const auto words = spaceSeparatedWords(text);
    if (words.size() < 2) return false;
    const std::string_view last = words.back();
    return endsWith(last, ".") && characterCount(last) <= kSideAbbreviationCharacters + 1 &&
           TextUnits::containsLetter(last) && !TextUnits::containsNumber(last) &&
           !hasInnerStop(last) && TextUnits::containsNumber(words[words.size() - 2]);
}

// An address or a telephone line: a line with a number that ends no sentence ("Calle Mayor 5",
// "Rua das Flores 12, 2º andar", "Avda. de la Paz 12, 3º izq.", "Tel. +34 912 345 678"). Under
// a sign-off or a name it stays as written, lower-case words and all.
bool isAddressOrPhoneLine(std::string_view text) {
    return TextUnits::containsNumber(text) &&
           (!closesSentence(text) || endsWithSideAbbreviation(text));
}

// A line the engine's dictionary can tell about, word by word: no number, no abbreviation and
// no "&" (a company's "S.L." or "Silva & Filhos" is never a sign-off).
bool isReadableWordByWord(std::string_view text) {
    return !TextUnits::containsNumber(text) && text.find('.') == std::string_view::npos &&
           text.find('&') == std::string_view::npos;
}

// The most closing lines one part asks the engine to read; a line past them has no reading.
constexpr size_t kMostLinesRead = 8;

// The engine's readings of the closing lines that need one. The closing is worked out twice:
// first with no reading at all, noting every line asked about, then, once those lines have been
// read in one call, with their readings. A line asked about only in the second pass (none is
// today: which lines are asked about never depends on a reading) has none.
class ClosingReadings {
  public:
    // The first pass: notes the lines asked about, and answers none.
    ClosingReadings() = default;
    // The second pass: the readings of the lines noted, by line.
    explicit ClosingReadings(std::map<size_t, TextAnalysis> readings)
        : collecting_(false), readings_(std::move(readings)) {}

    const TextAnalysis* of(size_t line) {
        if (collecting_) {
            if (asked_.size() < kMostLinesRead &&
                std::find(asked_.begin(), asked_.end(), line) == asked_.end()) {
                asked_.push_back(line);
            }
            return nullptr;
        }
        const auto found = readings_.find(line);
        return found == readings_.end() ? nullptr : &found->second;
    }
    const std::vector<size_t>& asked() const { return asked_; }

  private:
    bool collecting_ = true;
    std::vector<size_t> asked_;
    std::map<size_t, TextAnalysis> readings_;
};

enum class Reading { signOff, name, unknown };

// What the engine's dictionary makes of a closing line of words alone, when it has read it.
Reading readingOf(const std::vector<LineRole>& roles, size_t index, ClosingReadings& readings) {
    if (!isReadableWordByWord(roles[index].text)) return Reading::unknown;
    const TextAnalysis* words = readings.of(index);
    if (!words) return Reading::unknown;
    if (ClosingLineReading::readsAsSignOff(*words)) return Reading::signOff;
    if (ClosingLineReading::readsAsName(*words)) return Reading::name;
    return Reading::unknown;
}

// A word that begins in lower case: what every note has ("te llamo el lunes 12", "Vuelvo el
// 20") and an address of capitalised words and numbers lacks ("Calle Mayor 5", "28001 Madrid",
// "Tel. +34 912 345 678").
bool hasLowerCaseWord(std::string_view text) {
    const auto words = spaceSeparatedWords(text);
    return std::any_of(words.begin(), words.end(), [](std::string_view word) {
        return TextUnits::containsLetter(word) && beginsLowerCase(word);
    });
}

// A line with a number that the engine reads as saying something (a postscript, a note of when
// the sender is back): prose, not an address or a telephone line.
bool readsAsNote(const std::vector<LineRole>& roles, size_t index, ClosingReadings& readings) {
    if (!hasLowerCaseWord(roles[index].text)) return false;
    const TextAnalysis* words = readings.of(index);
    return words && ClosingLineReading::readsAsNote(*words);
}

bool proseBefore(const std::vector<LineRole>& roles, size_t index) {
    for (size_t i = 0; i < index; ++i) {
        if (roles[i].kind == LineRole::Kind::prose) return true;
    }
    return false;
}

// The last line of prose before `index` ends like a sign-off ("Saludos,"), and is not the
// greeting that opens the text ("Hola Ana,").
bool signOffAbove(const std::vector<LineRole>& roles, size_t index) {
    size_t i = index;
    while (i > 0 && roles[i - 1].kind == LineRole::Kind::verbatim) --i;
    if (i == 0 || !endsWith(roles[i - 1].text, ",")) return false;
    return proseBefore(roles, i - 1);
}

// A line that ends like a sign-off above lines that each begin anew and hold a name, a company or
// an address ("Saludos," above "Rosa"): the closing starts there even when the prose above never
// finished its sentence.
bool opensClosing(const std::vector<LineRole>& roles, size_t index, size_t end) {
    if (index + 1 >= end) return false;
    const std::string_view text = roles[index].text;
    if (!endsWith(text, ",") || beginsLowerCase(text)) return false;
    for (size_t i = index + 1; i < end; ++i) {
        const std::string_view below = roles[i].text;
        if (beginsLowerCase(below)) return false;
        if (!holdsNoProse(below) && !isAddressOrPhoneLine(below)) return false;
    }
    return true;
}

// The last group is one line with prose above it: a paragraph of its own, unless it is the name
// under a sign-off ("Saludos," then a blank line, then "Mar") or the engine reads every word of
// it as a name ("Mar" alone under the last paragraph).
// Whether it stays as written.
bool keepLoneNameAsWritten(std::vector<LineRole>& roles, size_t index, ClosingReadings& readings) {
    const LineRole& role = roles[index];
    if (role.listItem || !holdsNoProse(role.text) || !proseBefore(roles, index)) return false;
    if (signOffAbove(roles, index) || readingOf(roles, index, readings) == Reading::name) {
        roles[index] = LineRole::verbatim();
        return true;
    }
    return false;
}

// Decides each line of a closing run: prose is translated; the rest stays as written, but for
// the line where the sign-off stands when it reads as one.
void sortClosingRun(std::vector<LineRole>& roles, size_t runStart, size_t end, bool signedOff,
                    ClosingReadings& readings) {
    // Whether a sign-off or a name already heads the block: below it a line with a number is an
    // address or a telephone line, unless the engine reads a verb in it, and no line is a
    // sign-off any more.
    bool headed = signedOff;
    for (size_t i = runStart; i < end; ++i) {
        const std::string_view text = roles[i].text;
        if (headed && isAddressOrPhoneLine(text)) {
            if (readsAsNote(roles, i, readings)) {
                roles[i].startsParagraph = true;
            } else {
                roles[i] = LineRole::verbatim();
            }
            continue;
        }
        if (!holdsNoProse(text)) {
            roles[i].startsParagraph = true;
            headed = headed || endsWith(text, ",");
            continue;
        }
        // Where a sign-off stands, a word may be a sign-off ("Saludos", "Atentamente") or a name
        // ("Mar", "Rosa"), and only the engine's dictionary tells which. A line above an address
        // heads it: a name or a company.
        const bool aboveAddress = i + 1 < end && isAddressOrPhoneLine(roles[i + 1].text);
        const bool signOff =
            !headed && !aboveAddress && readingOf(roles, i, readings) == Reading::signOff;
        headed = true;
        if (signOff) {
            roles[i].startsParagraph = true;
        } else {
            roles[i] = LineRole::verbatim();
        }
    }
}

// The prose lines [begin, end) that run together, between verbatim lines.
struct Group {
    size_t begin = 0;
    size_t end = 0;
};

// The last group of prose lines that ends at or before `end`.
std::optional<Group> groupBefore(const std::vector<LineRole>& roles, size_t end) {
    using Kind = LineRole::Kind;
    while (end > 0 && roles[end - 1].kind == Kind::verbatim) --end;
    if (end == 0) return std::nullopt;
    size_t begin = end - 1;
    while (begin > 0 && roles[begin - 1].kind == Kind::prose) --begin;
    return Group{begin, end};
}

// The closing at the end of the text's last group: a lone line (a name, or a paragraph of its
// own), or the run of short lines after the last paragraph. Whether the group ends with one.
bool sortLastGroup(std::vector<LineRole>& roles, Group group, ClosingReadings& readings) {
    const auto [begin, end] = group;
    if (end - begin == 1) return keepLoneNameAsWritten(roles, begin, readings);
    // The run of short lines at the group's end, each beginning anew.
    size_t runStart = end;
    while (runStart > begin && isShortLine(roles[runStart - 1].text) &&
           !roles[runStart - 1].listItem) {
        const bool first = runStart == end;
        if (!first && beginsLowerCase(roles[runStart].text)) break;
        --runStart;
    }
    // Inside the group the run starts after a finished sentence, never inside one, or at a
    // sign-off above names.
    while (runStart < end && runStart > begin && !endsSentence(roles[runStart - 1].text) &&
           !opensClosing(roles, runStart, end)) {
        ++runStart;
    }
    while (runStart < end && beginsLowerCase(roles[runStart].text) && runStart > begin) {
        ++runStart;
    }
    // There is prose before the run: the run closes the text, it is not all of it.
    if (runStart == end || !(runStart > begin || proseBefore(roles, begin))) return false;
    sortClosingRun(roles, runStart, end, runStart == begin && signOffAbove(roles, begin), readings);
    return true;
}

// The group above a last paragraph that is no closing (a legal notice, "Enviado desde mi
// móvil"): when it ends with a run of short lines, each beginning anew, whose first line is a
// sign-off and whose second line is a name, a company or an address, that run is the text's
// closing, and its lines stay apart as well. The sign-off ends like one ("Saludos," above
// "Jorge"), or is one by its words (`SignOffWords`: "Cordiali saluti" above "Marco Rossi", "Bien
// à vous" above "Claire Martin") at the group's start or after a finished sentence. A heading
// is no sign-off, however the engine reads it ("NOVEDADES" / "VER CATÁLOGO", "PONTOS" / "VER
// DETALHES", "Servicios" / "Consultoría Digital"), nor is a heading above a timetable
// ("Horario de oficina" / "Lunes a viernes 9-14"): such a group is prose, to be translated.
void sortClosingAbove(std::vector<LineRole>& roles, Group group, ClosingReadings& readings) {
    const auto [begin, end] = group;
    if (!proseBefore(roles, begin)) return;
    for (size_t start = begin; start + 1 < end; ++start) {
        const bool beginsAnew = std::all_of(
            roles.begin() + static_cast<std::ptrdiff_t>(start),
            roles.begin() + static_cast<std::ptrdiff_t>(end), [](const LineRole& role) {
                return isShortLine(role.text) && !role.listItem && !beginsLowerCase(role.text);
            });
        if (!beginsAnew) continue;
        const std::string_view second = roles[start + 1].text;
        const bool nameBelow = holdsNoProse(second) || isAddressOrPhoneLine(second);
        if (!nameBelow) continue;
        if (endsWith(roles[start].text, ",")) {
            sortClosingRun(roles, start, end, false, readings);
            return;
        }
        const bool firstOfItsSentence = start == begin || endsSentence(roles[start - 1].text);
        if (firstOfItsSentence && SignOffWords::isSignOff(roles[start].text)) {
            // The sign-off is translated on its own; the lines under it are read as under any
            // sign-off.
            roles[start].startsParagraph = true;
            sortClosingRun(roles, start + 1, end, true, readings);
            return;
        }
    }
}

// The closing block of a text: the short lines that end its last group of prose lines after
// the last paragraph (a sign-off, a name, an address), or that end the group above it when the
// last one is a paragraph of its own under the closing (a legal notice). Each is kept apart
// instead of being joined into the paragraph before it: translated on its own, or kept as
// written when it holds no prose. A single line that ends with ":" after the prose (a reply's
// attribution line above the quoted text) does not count as the last group.
void keepClosingLinesApart(std::vector<LineRole>& roles, ClosingReadings& readings) {
    size_t end = roles.size();
    std::optional<Group> last;
    while ((last = groupBefore(roles, end))) {
        if (last->end - last->begin != 1 || !endsWith(roles[last->begin].text, ":")) break;
        end = last->begin;
    }
    if (!last || sortLastGroup(roles, *last, readings)) return;
    if (const auto above = groupBefore(roles, last->begin)) {
        sortClosingAbove(roles, *above, readings);
    }
}

}  // namespace

std::string listMarker(std::string_view trimmedLine) {
    for (auto bullet : kBulletMarkers) {
        if (TextUnits::startsWith(trimmedLine, bullet)) return std::string(bullet);
    }
    CharacterView chars(trimmedLine);
    size_t pos = 0;
    int numbers = 0;
    while (pos < trimmedLine.size() && TextUnits::isNumber(chars.at(pos))) {
        pos = chars.next(pos);
        ++numbers;
    }
    if (numbers < 1 || numbers > 3) return {};
    const auto rest = trimmedLine.substr(pos);
    if (TextUnits::startsWith(rest, ". ") || TextUnits::startsWith(rest, ") ")) {
        return std::string(trimmedLine.substr(0, pos + 2));
    }
    return {};
}

namespace PlainTextTranslator {

namespace {

// The share of a part's time that asking how a closing line reads may take.
constexpr double kReadingShareOfTimeout = 0.25;

}  // namespace

std::vector<Block> blocks(std::string_view text, const ClosingLineReader& reader) {
    const bool forwarded = HtmlTextTransformer::isForwardedHeader(text);
    const std::vector<std::string_view> lines = TextUnits::lines(text);
    std::vector<LineRole> roles;
    roles.reserve(lines.size());

    bool inHeaderBlock = forwarded;
    bool headerFieldSeen = false;
    bool inReplyTail = false;
    bool inSignature = false;
    bool paragraphOpen = false;

    for (std::string_view line : lines) {
        const auto keep = [&] {
            roles.push_back(LineRole::verbatim());
            paragraphOpen = false;
        };
        if (inReplyTail || inSignature) {
            keep();
            continue;
        }
        if (isSignatureSeparator(line)) {
            inSignature = true;
            keep();
            continue;
        }
        const size_t indentLength = blankRunLength(line);
        const std::string_view indent = line.substr(0, indentLength);
        std::string_view rest = line.substr(indentLength);
        std::string_view quotePrefix;
        if (forwarded && !rest.empty() && rest[0] == '>') {
            const size_t length = 1 + blankRunLength(rest.substr(1));
            quotePrefix = rest.substr(0, length);
            rest.remove_prefix(length);
        }
        const std::string_view trimmed = TextUnits::trimSpaces(rest);

        if (inHeaderBlock) {
            const bool field = isHeaderField(trimmed);
            if (trimmed.empty() || field || HtmlTextTransformer::isForwardedHeader(trimmed)) {
                keep();
                headerFieldSeen = headerFieldSeen || field;
                if (trimmed.empty() && headerFieldSeen) inHeaderBlock = false;
                continue;
            }
            inHeaderBlock = false;
        }
        if (!forwarded && TextUnits::startsWith(trimmed, "From: ") &&
            (TextUnits::contains(trimmed, "@") || TextUnits::contains(trimmed, "<"))) {
            inReplyTail = true;
            keep();
            continue;
        }
        if (trimmed.empty() || trimmed[0] == '>' || !TextUnits::containsLetter(trimmed) ||
            isLinkLine(trimmed)) {
            keep();
            continue;
        }
        const std::string prefix = std::string(indent) + std::string(quotePrefix);
        const std::string marker = listMarker(trimmed);
        if (!marker.empty()) {
            roles.push_back(
                LineRole::prose(true, prefix + marker, trimmed.substr(marker.size()), true));
        } else {
            roles.push_back(LineRole::prose(!paragraphOpen, prefix, trimmed));
        }
        paragraphOpen = true;
    }
    // The closing is worked out without readings first, to learn which lines need one; those
    // are read in one call, and the closing is worked out again with their readings.
    ClosingReadings unread;
    std::vector<LineRole> firstPass = roles;
    keepClosingLinesApart(firstPass, unread);
    std::map<size_t, TextAnalysis> answers;
    if (reader && !unread.asked().empty()) {
        std::vector<std::string> asked;
        for (size_t line : unread.asked()) asked.emplace_back(roles[line].text);
        if (auto read = reader(asked); read && read->size() == asked.size()) {
            for (size_t i = 0; i < asked.size(); ++i) {
                answers.emplace(unread.asked()[i], std::move((*read)[i]));
            }
        }
    }
    if (answers.empty()) {
        roles = std::move(firstPass);
    } else {
        ClosingReadings readings(std::move(answers));
        keepClosingLinesApart(roles, readings);
    }

    std::vector<Block> out;
    std::optional<std::string> openIndent;
    std::string joined;
    auto closeParagraph = [&] {
        if (!openIndent) return;
        out.push_back(Block::paragraph(std::move(*openIndent), std::move(joined)));
        openIndent.reset();
        joined.clear();
    };
    for (size_t i = 0; i < roles.size(); ++i) {
        const LineRole& role = roles[i];
        if (role.kind == LineRole::Kind::verbatim) {
            closeParagraph();
            out.push_back(Block::verbatim(std::string(lines[i])));
            continue;
        }
        if (role.startsParagraph || !openIndent) {
            closeParagraph();
            openIndent = role.indent;
        } else {
            joined.push_back(' ');
        }
        joined.append(role.text);
    }
    closeParagraph();
    return out;
}

Result translate(const std::string& text, const std::string& source, const std::string& target,
                 double timeout, TextTranslator& translator, std::optional<int> characterLimit) {
    const std::string lineBreak = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    // The reading is a refinement: it may take a quarter of the time at most, and what it took
    // is taken from the translation's time.
    double analysisMs = 0;
    bool readingTimedOut = false;
    const ClosingLineReader reader =
        [&](const std::vector<std::string>& lines) -> std::optional<std::vector<TextAnalysis>> {
        TextAnalysisOutcome answer =
            translator.analyse(lines, source, target, timeout * kReadingShareOfTimeout);
        analysisMs += answer.elapsedMs;
        readingTimedOut = answer.timedOut;
        return std::move(answer.analyses);
    };
    const auto parts = blocks(text, reader);
    std::vector<std::string> paragraphs;
    for (const auto& block : parts) {
        if (block.kind == Block::Kind::paragraph) paragraphs.push_back(block.text);
    }

    Result result;
    if (paragraphs.empty()) {
        result.text = text;
        result.outcome = TranslationOutcome(std::vector<std::string>{}, "unknown",
                                            "nothing_to_translate", false, 0);
        return result;
    }
    result.paragraphCount = static_cast<int>(paragraphs.size());
    size_t characters = 0;
    for (const auto& paragraph : paragraphs) characters += characterCount(paragraph);
    result.characterCount = static_cast<int>(characters);
    if (characterLimit && static_cast<long long>(characters) > *characterLimit) {
        result.outcome = TranslationOutcome(std::nullopt, "unknown", "too_long", false, 0);
        return result;
    }

    result.outcome = translator.translate(paragraphs, source, target,
                                          std::max(0.0, timeout - analysisMs / 1000.0));
    result.outcome.elapsedMs += analysisMs;
    if (!result.outcome.texts || result.outcome.texts->size() != paragraphs.size()) return result;

    std::string rebuilt;
    size_t next = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) rebuilt.append(lineBreak);
        if (parts[i].kind == Block::Kind::verbatim) {
            rebuilt.append(parts[i].line);
        } else {
            rebuilt.append(parts[i].indent);
            rebuilt.append((*result.outcome.texts)[next++]);
        }
    }
    result.text = std::move(rebuilt);
    result.provisional = readingTimedOut;
    return result;
}

}  // namespace PlainTextTranslator
}  // namespace tolvane
