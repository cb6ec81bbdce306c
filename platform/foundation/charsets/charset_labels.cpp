/*
 * Maps charset labels to encodings and reads bytes whose charset is uncertain. A label is trimmed
 * and lower-cased into a stack buffer, then looked up in a table whose order is checked at compile
 * time. The readers work on raw bytes: one sequence checker serves both the yes-or-no UTF-8 test
 * and the fallback reader, which passes well-formed sequences through and converts other bytes
 * from Windows-1252. Apart from the constant tables nothing is shared, so the functions can run on
 * several threads at once.
 */
#include "platform/foundation/charsets/charset_labels.h"

#include <algorithm>
#include <array>

namespace tolvane::charsets {
namespace {

// Labels in the table must be lower case, since the search key is lower-cased before it is
// compared; an entry with a capital letter could not be found.
struct Label {
    std::string_view label;
    Encoding encoding;
};

// The second string is empty for UTF-8 and for `replacement`; the other encodings carry a second
// name, which may differ from the first.
constexpr Encoding utf8{"UTF-8", ""};
constexpr Encoding ibm866{"IBM866", "IBM866"};
constexpr Encoding latin2{"ISO-8859-2", "ISO-8859-2"};
constexpr Encoding latin3{"ISO-8859-3", "ISO-8859-3"};
constexpr Encoding latin4{"ISO-8859-4", "ISO-8859-4"};
constexpr Encoding cyrillic{"ISO-8859-5", "ISO-8859-5"};
constexpr Encoding arabic{"ISO-8859-6", "ISO-8859-6"};
constexpr Encoding greek{"ISO-8859-7", "ISO-8859-7"};
constexpr Encoding hebrew{"ISO-8859-8", "ISO-8859-8"};
// Shares its second name with `hebrew` but keeps its own first name, so the two remain
// distinguishable after a lookup.
constexpr Encoding hebrewLogical{"ISO-8859-8-I", "ISO-8859-8"};
constexpr Encoding latin6{"ISO-8859-10", "ISO-8859-10"};
constexpr Encoding latin7{"ISO-8859-13", "ISO-8859-13"};
constexpr Encoding latin8{"ISO-8859-14", "ISO-8859-14"};
constexpr Encoding latin9{"ISO-8859-15", "ISO-8859-15"};
constexpr Encoding latin10{"ISO-8859-16", "ISO-8859-16"};
constexpr Encoding koi8r{"KOI8-R", "KOI8-R"};
constexpr Encoding koi8u{"KOI8-U", "KOI8-U"};
constexpr Encoding macintosh{"macintosh", "MACINTOSH"};
constexpr Encoding windows874{"windows-874", "CP874"};
constexpr Encoding windows1250{"windows-1250", "CP1250"};
constexpr Encoding windows1251{"windows-1251", "CP1251"};
constexpr Encoding windows1252{"windows-1252", "CP1252"};
constexpr Encoding windows1253{"windows-1253", "CP1253"};
constexpr Encoding windows1254{"windows-1254", "CP1254"};
constexpr Encoding windows1255{"windows-1255", "CP1255"};
constexpr Encoding windows1256{"windows-1256", "CP1256"};
constexpr Encoding windows1257{"windows-1257", "CP1257"};
constexpr Encoding windows1258{"windows-1258", "CP1258"};
constexpr Encoding macCyrillic{"x-mac-cyrillic", "MAC-CYRILLIC"};
constexpr Encoding gbk{"GBK", "GBK"};
constexpr Encoding gb18030{"gb18030", "GB18030"};
constexpr Encoding big5{"Big5", "BIG5-HKSCS"};
constexpr Encoding eucJp{"EUC-JP", "EUC-JP"};
constexpr Encoding iso2022Jp{"ISO-2022-JP", "ISO-2022-JP"};
// CP932, like CP949 for EUC-KR below, is Microsoft's extended form of the encoding and covers
// characters the plain one lacks.
constexpr Encoding shiftJis{"Shift_JIS", "CP932"};
constexpr Encoding eucKr{"EUC-KR", "CP949"};
// Given to labels such as "iso-2022-kr" and "hz-gb-2312": they are recognised, so a lookup gives
// this entry and not none.
constexpr Encoding replacement{"replacement", ""};
constexpr Encoding utf16be{"UTF-16BE", "UTF-16BE"};
constexpr Encoding utf16le{"UTF-16LE", "UTF-16LE"};

// The standard's labels, sorted so that a label is found by binary search.
constexpr std::array labels = std::to_array<Label>({
    {"866", ibm866},
    {"ansi_x3.4-1968", windows1252},
    {"arabic", arabic},
    {"ascii", windows1252},
    {"asmo-708", arabic},
    {"big5", big5},
    {"big5-hkscs", big5},
    {"chinese", gbk},
    {"cn-big5", big5},
    {"cp1250", windows1250},
    {"cp1251", windows1251},
    {"cp1252", windows1252},
    {"cp1253", windows1253},
    {"cp1254", windows1254},
    {"cp1255", windows1255},
    {"cp1256", windows1256},
    {"cp1257", windows1257},
    {"cp1258", windows1258},
    {"cp819", windows1252},
    {"cp866", ibm866},
    {"csbig5", big5},
    {"cseuckr", eucKr},
    {"cseucpkdfmtjapanese", eucJp},
    {"csgb2312", gbk},
    {"csibm866", ibm866},
    {"csiso2022jp", iso2022Jp},
    {"csiso2022kr", replacement},
    {"csiso58gb231280", gbk},
    {"csiso88596e", arabic},
    {"csiso88596i", arabic},
    {"csiso88598e", hebrew},
    {"csiso88598i", hebrewLogical},
    {"csisolatin1", windows1252},
    {"csisolatin2", latin2},
    {"csisolatin3", latin3},
    {"csisolatin4", latin4},
    {"csisolatin5", windows1254},
    {"csisolatin6", latin6},
    {"csisolatin9", latin9},
    {"csisolatinarabic", arabic},
    {"csisolatincyrillic", cyrillic},
    {"csisolatingreek", greek},
    {"csisolatinhebrew", hebrew},
    {"cskoi8r", koi8r},
    {"csksc56011987", eucKr},
    {"csmacintosh", macintosh},
    {"csshiftjis", shiftJis},
    {"csunicode", utf16le},
    {"cyrillic", cyrillic},
    {"dos-874", windows874},
    {"ecma-114", arabic},
    {"ecma-118", greek},
    {"elot_928", greek},
    {"euc-jp", eucJp},
    {"euc-kr", eucKr},
    {"gb18030", gb18030},
    {"gb2312", gbk},
    {"gb_2312", gbk},
    {"gb_2312-80", gbk},
    {"gbk", gbk},
    {"greek", greek},
    {"greek8", greek},
    {"hebrew", hebrew},
    {"hz-gb-2312", replacement},
    {"ibm819", windows1252},
    {"ibm866", ibm866},
    {"iso-10646-ucs-2", utf16le},
    {"iso-2022-cn", replacement},
    {"iso-2022-cn-ext", replacement},
    {"iso-2022-jp", iso2022Jp},
    {"iso-2022-kr", replacement},
    {"iso-8859-1", windows1252},
    {"iso-8859-10", latin6},
    {"iso-8859-11", windows874},
    {"iso-8859-13", latin7},
    {"iso-8859-14", latin8},
    {"iso-8859-15", latin9},
    {"iso-8859-16", latin10},
    {"iso-8859-2", latin2},
    {"iso-8859-3", latin3},
    {"iso-8859-4", latin4},
    {"iso-8859-5", cyrillic},
    {"iso-8859-6", arabic},
    {"iso-8859-6-e", arabic},
    {"iso-8859-6-i", arabic},
    {"iso-8859-7", greek},
    {"iso-8859-8", hebrew},
    {"iso-8859-8-e", hebrew},
    {"iso-8859-8-i", hebrewLogical},
    {"iso-8859-9", windows1254},
    {"iso-ir-100", windows1252},
    {"iso-ir-101", latin2},
    {"iso-ir-109", latin3},
    {"iso-ir-110", latin4},
    {"iso-ir-126", greek},
    {"iso-ir-127", arabic},
    {"iso-ir-138", hebrew},
    {"iso-ir-144", cyrillic},
    {"iso-ir-148", windows1254},
    {"iso-ir-149", eucKr},
    {"iso-ir-157", latin6},
    {"iso-ir-58", gbk},
    {"iso8859-1", windows1252},
    {"iso8859-10", latin6},
    {"iso8859-11", windows874},
    {"iso8859-13", latin7},
    {"iso8859-14", latin8},
    {"iso8859-15", latin9},
    {"iso8859-2", latin2},
    {"iso8859-3", latin3},
    {"iso8859-4", latin4},
    {"iso8859-5", cyrillic},
    {"iso8859-6", arabic},
    {"iso8859-7", greek},
    {"iso8859-8", hebrew},
    {"iso8859-9", windows1254},
    {"iso88591", windows1252},
    {"iso885910", latin6},
    {"iso885911", windows874},
    {"iso885913", latin7},
    {"iso885914", latin8},
    {"iso885915", latin9},
    {"iso88592", latin2},
    {"iso88593", latin3},
    {"iso88594", latin4},
    {"iso88595", cyrillic},
    {"iso88596", arabic},
    {"iso88597", greek},
    {"iso88598", hebrew},
    {"iso88599", windows1254},
    {"iso_8859-1", windows1252},
    {"iso_8859-15", latin9},
    {"iso_8859-1:1987", windows1252},
    {"iso_8859-2", latin2},
    {"iso_8859-2:1987", latin2},
    {"iso_8859-3", latin3},
    {"iso_8859-3:1988", latin3},
    {"iso_8859-4", latin4},
    {"iso_8859-4:1988", latin4},
    {"iso_8859-5", cyrillic},
    {"iso_8859-5:1988", cyrillic},
    {"iso_8859-6", arabic},
    {"iso_8859-6:1987", arabic},
    {"iso_8859-7", greek},
    {"iso_8859-7:1987", greek},
    {"iso_8859-8", hebrew},
    {"iso_8859-8:1988", hebrew},
    {"iso_8859-9", windows1254},
    {"iso_8859-9:1989", windows1254},
    {"koi", koi8r},
    {"koi8", koi8r},
    {"koi8-r", koi8r},
    {"koi8-ru", koi8u},
    {"koi8-u", koi8u},
    {"koi8_r", koi8r},
    {"korean", eucKr},
    {"ks_c_5601-1987", eucKr},
    {"ks_c_5601-1989", eucKr},
    {"ksc5601", eucKr},
    {"ksc_5601", eucKr},
    {"l1", windows1252},
    {"l2", latin2},
    {"l3", latin3},
    {"l4", latin4},
    {"l5", windows1254},
    {"l6", latin6},
    {"l9", latin9},
    {"latin1", windows1252},
    {"latin2", latin2},
    {"latin3", latin3},
    {"latin4", latin4},
    {"latin5", windows1254},
    {"latin6", latin6},
    {"logical", hebrewLogical},
    {"mac", macintosh},
    {"macintosh", macintosh},
    {"ms932", shiftJis},
    {"ms_kanji", shiftJis},
    {"replacement", replacement},
    {"shift-jis", shiftJis},
    {"shift_jis", shiftJis},
    {"sjis", shiftJis},
    {"sun_eu_greek", greek},
    {"tis-620", windows874},
    {"ucs-2", utf16le},
    {"unicode", utf16le},
    {"unicode-1-1-utf-8", utf8},
    {"unicode11utf8", utf8},
    {"unicode20utf8", utf8},
    {"unicodefeff", utf16le},
    {"unicodefffe", utf16be},
    {"us-ascii", windows1252},
    {"utf-16", utf16le},
    {"utf-16be", utf16be},
    {"utf-16le", utf16le},
    {"utf-8", utf8},
    {"utf8", utf8},
    {"visual", hebrew},
    {"windows-1250", windows1250},
    {"windows-1251", windows1251},
    {"windows-1252", windows1252},
    {"windows-1253", windows1253},
    {"windows-1254", windows1254},
    {"windows-1255", windows1255},
    {"windows-1256", windows1256},
    {"windows-1257", windows1257},
    {"windows-1258", windows1258},
    {"windows-31j", shiftJis},
    {"windows-874", windows874},
    {"windows-949", eucKr},
    {"x-cp1250", windows1250},
    {"x-cp1251", windows1251},
    {"x-cp1252", windows1252},
    {"x-cp1253", windows1253},
    {"x-cp1254", windows1254},
    {"x-cp1255", windows1255},
    {"x-cp1256", windows1256},
    {"x-cp1257", windows1257},
    {"x-cp1258", windows1258},
    {"x-euc-jp", eucJp},
    {"x-gbk", gbk},
    {"x-mac-cyrillic", macCyrillic},
    {"x-mac-roman", macintosh},
    {"x-mac-ukrainian", macCyrillic},
    {"x-sjis", shiftJis},
    {"x-unicode20utf8", utf8},
    {"x-x-big5", big5},
});

// The comparison is strict, so a duplicate label fails as well. The order is by byte value, not by
// number: "iso-8859-16" comes before "iso-8859-2", and "iso_8859-15" before "iso_8859-1:1987"
// because '5' is less than ':'.
constexpr bool sortedByLabel() {
    for (size_t i = 1; i < labels.size(); ++i) {
        if (!(labels[i - 1].label < labels[i].label)) return false;
    }
    return true;
}
static_assert(sortedByLabel(), "labels must stay sorted for the binary search");

// Vertical tab is not in the set, unlike in std::isspace, and the locale plays no part.
bool isAsciiWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Windows-1252 at 0x80-0x9F; the five bytes it names no character for stand for the C1 controls.
constexpr uint16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The lengths and second-byte ranges of the well-formed UTF-8 sequences (Unicode table 3-7).
bool wellFormedSequenceAt(const uint8_t* bytes, size_t length, size_t i, size_t* sequenceLength) {
    // Needs i < length. An ASCII byte gives false here, so both callers handle those bytes
    // themselves before asking.
    const uint8_t b = bytes[i];
    size_t n = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms: C0 80 would be a
    // two-byte spelling of U+0000.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // E0 80 80 would be overlong, hence the raised lower bound. ED A0 80 would be U+D800, the
        // first surrogate, hence the lowered upper bound.
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        // The same idea for four bytes: F0 80 80 80 would be overlong, and F4 90 80 80 would be
        // 0x110000, just past the last code point.
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return false;
    }
    // The length test has to come first, as it keeps bytes[i + 1] inside the input. With E2 82 at
    // the very end, 2 bytes remain where 3 are needed, so the result is false.
    if (length - i < n || bytes[i + 1] < low || bytes[i + 1] > high) return false;
    // Only the second byte has a narrowed range; later ones may be any continuation byte.
    for (size_t k = 2; k < n; ++k) {
        if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
    }
    *sequenceLength = n;
    return true;
}

// The label trimmed and lower-cased into `buffer`; empty when it is longer than any label.
std::string_view normalizeInto(std::string_view label, char (&buffer)[32]) {
    while (!label.empty() && isAsciiWhiteSpace(label.front())) label.remove_prefix(1);
    while (!label.empty() && isAsciiWhiteSpace(label.back())) label.remove_suffix(1);
    if (label.size() > sizeof buffer) return {};
    for (size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        // Adding 32 turns 'A' (65) into 'a' (97). Bytes outside A-Z are kept, so a non-ASCII label
        // simply matches nothing.
        buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    // The view points into the caller's buffer and is valid only as long as that buffer is.
    return {buffer, label.size()};
}

}  // namespace

// Trims and lower-cases by the same rules as normalizeInto, but without its 32-byte limit and into
// a string the caller owns. Inner spaces are kept.
std::string normalizedLabel(std::string_view label) {
    while (!label.empty() && isAsciiWhiteSpace(label.front())) label.remove_prefix(1);
    while (!label.empty() && isAsciiWhiteSpace(label.back())) label.remove_suffix(1);
    std::string lower(label);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return lower;
}

std::optional<Encoding> encodingForLabel(std::string_view label) {
    char buffer[32];
    const std::string_view key = normalizeInto(label, buffer);
    // Covers three cases at once: an empty label, one of white space alone, and one too long for
    // the buffer.
    if (key.empty()) return std::nullopt;
    const auto* found = std::lower_bound(
        labels.begin(), labels.end(), key,
        [](const Label& entry, std::string_view wanted) { return entry.label < wanted; });
    // The search gives the first entry not less than the key, which need not be equal to it:
    // "latin7" lands on "logical", so the labels must be compared before the entry is used.
    if (found == labels.end() || found->label != key) return std::nullopt;
    return found->encoding;
}

// Cannot be answered from the label table, where "ascii" and "latin1" both lead to windows-1252.
// This list also holds names the table lacks, such as "csascii" and "cp367", for which
// encodingForLabel gives none.
bool isAsciiLabel(std::string_view label) {
    static constexpr std::string_view names[] = {
        "us-ascii",         "ascii",    "us",     "ansi_x3.4-1968", "ansi_x3.4-1986", "iso646-us",
        "iso_646.irv:1991", "iso-ir-6", "ibm367", "cp367",          "csascii"};
    char buffer[32];
    const std::string_view key = normalizeInto(label, buffer);
    return !key.empty() && std::find(std::begin(names), std::end(names), key) != std::end(names);
}

std::string windows1252ToUtf8(const uint8_t* bytes, size_t length) {
    std::string out;
    // An estimate, not a limit: bytes such as 0x80 grow to three, and the string then enlarges
    // itself.
    out.reserve(length + length / 2);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        // From 0xA0 up the byte value is the code point, so only 0x80-0x9F needs the table: 0xE9
        // is U+00E9, while 0x80 takes entry 0, U+20AC.
        const uint16_t c = b >= 0xA0 ? b : windows1252High[b - 0x80];
        // U+00E9 takes two bytes, C3 A9, and U+20AC three, E2 82 AC. Four are not needed, as a
        // table entry has 16 bits. The final byte is formed the same way in both cases and is
        // added after the branch.
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Empty input counts as well formed. The loop moves on at each pass, since an accepted sequence
// has at least two bytes.
bool isWellFormedUtf8(const uint8_t* bytes, size_t length) {
    size_t i = 0;
    while (i < length) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        size_t n = 0;
        if (!wellFormedSequenceAt(bytes, length, i, &n)) return false;
        i += n;
    }
    return true;
}

// Decides for each sequence and not for the whole text, so input that mixes both encodings is
// still read. Whatever the reported charset, the text in `utf8` is UTF-8.
FallbackReading readUtf8OrWindows1252(const uint8_t* bytes, size_t length) {
    FallbackReading reading;
    reading.utf8.reserve(length + length / 2);
    bool readUtf8Sequence = false;
    bool readWindows1252Byte = false;
    size_t i = 0;
    while (i < length) {
        // Runs of ASCII are the common case.
        size_t end = i;
        while (end < length && bytes[end] < 0x80) ++end;
        reading.utf8.append(reinterpret_cast<const char*>(bytes + i), end - i);
        i = end;
        if (i == length) break;
        size_t n = 0;
        if (wellFormedSequenceAt(bytes, length, i, &n)) {
            reading.utf8.append(reinterpret_cast<const char*>(bytes + i), n);
            readUtf8Sequence = true;
            i += n;
        } else {
            // One byte is consumed, not the length its lead byte announced, so reading resumes at
            // the very next byte: C3 20 becomes U+00C3 and a space, and the space is not lost.
            reading.utf8 += windows1252ToUtf8(bytes + i, 1);
            readWindows1252Byte = true;
            ++i;
        }
    }
    // "windows-1252" is reported only when a byte was read that way and no multi-byte UTF-8
    // sequence was seen. Pure ASCII, empty input and mixed text all report "utf-8".
    reading.charset = readWindows1252Byte && !readUtf8Sequence ? "windows-1252" : "utf-8";
    return reading;
}

}  // namespace tolvane::charsets
