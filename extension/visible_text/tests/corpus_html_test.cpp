// Real HTML parts from the e-mail corpus: the walk must give every byte back under an identity
// transform, and the language sample must be words, not markup.

#include "extension/visible_text/html_visible_runs.h"
#include "extension/visible_text/html_visible_text.h"
#include "extension/visible_text/language_sample.h"
#include "extension/visible_text/text_units.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace tolvane {
namespace {

struct HtmlPart {
    // The name without its directory. KnownSamples looks parts up by it, and a message with
    // several HTML parts yields several entries with the same name.
    std::string file;
    std::string html;  // decoded and converted to UTF-8
};

// Works byte by byte and keeps the length, so an offset found in the lowered copy also fits the
// source string; parameter() depends on that. The unsigned char matters because std::tolower is
// undefined for negative values other than EOF.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(std::string s) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    // base() turns the reverse iterator into the position just past the last character that is not
    // a space. An all-blank string is already empty by now, and the erase does nothing.
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Joins the lines of a quoted-printable body and decodes its escapes. "=3D" gives 3 * 16 + 13 =
// 61, which is "=". An "=" that neither ends the line nor starts two hex digits is kept as it
// stands.
std::string decodeQuotedPrintable(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        std::string l = line;
        while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.pop_back();
        // An "=" at the end of the line means that the break belongs to the encoding: "ab="
        // followed by "cd" gives "abcd". The trailing blanks had to go first, or "ab= " would not
        // be seen as such a line.
        bool soft = false;
        for (std::size_t i = 0; i < l.size(); ++i) {
            if (l[i] != '=') {
                out.push_back(l[i]);
            } else if (i + 1 == l.size()) {
                soft = true;
            } else if (i + 2 < l.size() + 0 && hexValue(l[i + 1]) >= 0 && hexValue(l[i + 2]) >= 0) {
                out.push_back(static_cast<char>(hexValue(l[i + 1]) * 16 + hexValue(l[i + 2])));
                i += 2;
            } else {
                out.push_back('=');
            }
        }
        if (!soft) out.push_back('\n');
    }
    return out;
}

// Collects six bits per character and emits a byte whenever eight are there. For "TWFu", T = 19
// and W = 22 make 19 * 64 + 22 = 1238 with 12 bits; shifted right by 4 that is 77, "M", and four
// bits wait for the next character.
std::string decodeBase64(const std::vector<std::string>& lines) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const std::string& line : lines) {
        for (char c : line) {
            const std::size_t k = alphabet.find(c);
            // Skips "=" padding and stray characters. Bits left over at the end never reach eight
            // and are dropped.
            if (k == std::string::npos) continue;
            // Bits already emitted stay in the upper part and are shifted out in time. Unsigned
            // arithmetic makes that well defined, and the 0xFF mask keeps them out of the next
            // byte.
            value = (value << 6) | static_cast<unsigned>(k);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                out.push_back(static_cast<char>((value >> bits) & 0xFF));
            }
        }
    }
    return out;
}

std::string toUtf8(const std::string& bytes, const std::string& charset) {
    if (charset.empty() || lower(charset) == "utf-8" || lower(charset) == "us-ascii") return bytes;
    UErrorCode status = U_ZERO_ERROR;
    // Four bytes per input byte, because a code point takes at most four bytes in UTF-8. The 16
    // extra leave room for the terminator and for very short input.
    std::string out(bytes.size() * 4 + 16, '\0');
    const int32_t n =
        ucnv_convert("UTF-8", charset.c_str(), out.data(), static_cast<int32_t>(out.size()),
                     bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    // An unknown charset or a failed conversion gives the bytes back unconverted, so the part
    // still takes part in the byte-for-byte check. Mere ICU warnings do not count as failure.
    if (U_FAILURE(status)) return bytes;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Finds the name in a lowered copy but cuts the value from the header as written, since boundaries
// are compared case-sensitively later. A missing parameter gives an empty string.
std::string parameter(const std::string& header, const std::string& name) {
    const std::string l = lower(header);
    const std::size_t at = l.find(name + "=");
    if (at == std::string::npos) return {};
    std::size_t p = at + name.size() + 1;
    if (p < header.size() && header[p] == '"') {
        const std::size_t end = header.find('"', p + 1);
        // A quoted value may hold spaces and semicolons. If the closing quote is missing, the
        // value runs to the end of the header.
        return header.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
    }
    std::size_t end = p;
    while (end < header.size() && header[end] != ';' &&
           !std::isspace(static_cast<unsigned char>(header[end]))) {
        ++end;
    }
    return header.substr(p, end - p);
}

// A deliberately small reading of MIME: enough to lift the text/html parts out of the corpus.
std::vector<HtmlPart> htmlParts(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string raw = buffer.str();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The "<=" yields a last line even when the file does not end in a line break. After that line
    // start is raw.size() + 1, which ends the loop.
    while (start <= raw.size()) {
        std::size_t end = raw.find('\n', start);
        if (end == std::string::npos) end = raw.size();
        std::string line = raw.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    std::vector<std::string> boundaries;
    for (const std::string& line : lines) {
        // Looks at every line and not just at Content-Type headers, so boundaries on folded lines
        // and of nested multiparts are found as well. All go into one flat list.
        const std::string b = parameter(line, "boundary");
        if (!b.empty()) boundaries.push_back(b);
    }
    const auto isBoundary = [&](const std::string& line) {
        for (const std::string& b : boundaries) {
            if (line == "--" + b || line == "--" + b + "--") return true;
        }
        return false;
    };

    std::vector<HtmlPart> parts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string l = lower(lines[i]);
        if (l.rfind("content-type:", 0) != 0 || l.find("text/html") == std::string::npos) continue;
        // Goes back to the top of the header block, since Content-Transfer-Encoding may stand
        // before Content-Type. A blank line or a boundary line marks the edge.
        std::size_t blockStart = i;
        while (blockStart > 0 && !lines[blockStart - 1].empty() &&
               !isBoundary(lines[blockStart - 1])) {
            --blockStart;
        }
        std::size_t bodyStart = i;
        while (bodyStart < lines.size() && !lines[bodyStart].empty()) ++bodyStart;
        std::string contentType;
        std::string encoding;
        // The field that a folded line continues. It is null after any other header, so that
        // header's continuation lines are ignored instead of being added to the wrong field.
        std::string* current = nullptr;
        for (std::size_t k = blockStart; k < bodyStart; ++k) {
            const std::string& h = lines[k];
            if (!h.empty() && (h[0] == ' ' || h[0] == '\t')) {
                if (current != nullptr) *current += " " + trim(h);
                continue;
            }
            const std::string hl = lower(h);
            if (hl.rfind("content-type:", 0) == 0) {
                // 13 is the length of "content-type:", and 26 below that of
                // "content-transfer-encoding:".
                contentType = h.substr(13);
                current = &contentType;
            } else if (hl.rfind("content-transfer-encoding:", 0) == 0) {
                encoding = h.substr(26);
                current = &encoding;
            } else {
                current = nullptr;
            }
        }
        std::vector<std::string> body;
        // Steps over the blank line that ends the headers. The body then runs to the next known
        // boundary or to the end of the file.
        std::size_t k = bodyStart + 1;
        for (; k < lines.size() && !isBoundary(lines[k]); ++k) body.push_back(lines[k]);
        encoding = lower(trim(encoding));
        std::string decoded;
        if (encoding.rfind("quoted-printable", 0) == 0) {
            decoded = decodeQuotedPrintable(body);
        } else if (encoding == "base64") {
            decoded = decodeBase64(body);
        } else {
            for (const std::string& line : body) decoded += line + "\n";
        }
        parts.push_back(
            {file.filename().string(), toUtf8(decoded, parameter(contentType, "charset"))});
        // Goes on after this body, so a line in it that looks like a Content-Type header does not
        // start another part.
        i = k;
    }
    return parts;
}

std::vector<HtmlPart> corpusHtmlParts() {
    std::vector<HtmlPart> parts;
    // The order of directory iteration is unspecified, so the tests must not depend on which part
    // comes first.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TOLVANE_CORPUS_DIR)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".eml") continue;
        for (HtmlPart& part : htmlParts(entry.path())) parts.push_back(std::move(part));
    }
    return parts;
}

// Markup would show as "<" followed by a letter, "/" or "!", or as an attribute assignment.
bool looksLikeMarkup(const std::string& sample) {
    // Needs a character after the "<", so one at the very end is not taken for markup, and neither
    // is "<" before a space or digit.
    for (std::size_t i = 0; i + 1 < sample.size(); ++i) {
        if (sample[i] != '<') continue;
        const char c = sample[i + 1];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '/' || c == '!') return true;
    }
    // "=3D" is an encoded "=", so finding it would also show a quoted-printable body that was
    // never decoded.
    return sample.find("=\"") != std::string::npos || sample.find("=3D") != std::string::npos;
}

TEST(CorpusHtmlTest, WalksEveryHtmlPartAndSamplesReadableText) {
    const std::vector<HtmlPart> parts = corpusHtmlParts();
    // Stops a missing or nearly empty corpus from passing, since the loop below would then check
    // little or nothing.
    ASSERT_GE(parts.size(), 15u);
    std::size_t withText = 0;
    for (const HtmlPart& part : parts) {
        SCOPED_TRACE(part.file);
        std::size_t runs = 0;
        const std::string same =
            HtmlTextTransformer::visibleHtmlRuns(part.html, [&](std::string_view s) {
                // Counts the runs for the report only. The slice is returned unchanged, so the
                // result can differ from the input only through the walk itself.
                ++runs;
                return std::string(s);
            });
        EXPECT_EQ(same, part.html);
        const std::string sample = HtmlTextTransformer::htmlLanguageSample(part.html);
        EXPECT_FALSE(looksLikeMarkup(sample)) << sample;
        EXPECT_FALSE(looksLikeMarkup(HtmlTextTransformer::visibleText(part.html)));
        if (!sample.empty()) ++withText;
        std::cout << "[corpus] " << part.file << ": " << part.html.size() << " bytes, " << runs
                  << " runs, sample \"" << sample.substr(0, 70) << "\"\n";
    }
    // Some parts may rightly have no sample, such as a message that is all quote. Of 15 parts, 15
    // * 2 / 3 = 10 must have one.
    EXPECT_GE(withText, parts.size() * 2 / 3);
}

TEST(CorpusHtmlTest, KnownSamples) {
    std::vector<std::pair<std::string, std::string>> samples;
    for (const HtmlPart& part : corpusHtmlParts()) {
        samples.emplace_back(part.file, HtmlTextTransformer::htmlLanguageSample(part.html));
    }
    const auto sampleOf = [&](const std::string& file) {
        const auto it = std::find_if(samples.begin(), samples.end(),
                                     [&](const auto& s) { return s.first == file; });
        // A marker instead of an empty string, because "" is the expected sample of one message
        // below and a missing file would otherwise pass there.
        return it == samples.end() ? std::string("<missing>") : it->second;
    };
    // An Outlook message: head, meta and empty style hidden, "&nbsp;" runs drop out.
    EXPECT_EQ(sampleOf("raw_email_with_illegal_boundary.eml"),
              "Hello This is an outlook test So there. Me.");
    // Everything sits in gmail_quote containers: nothing of it is the sender's own.
    EXPECT_EQ(sampleOf("two_from_in_message.eml"), "");
    // A head that is never closed ends at the body's start tag, as in browsers.
    EXPECT_EQ(sampleOf("cant_parse_from.eml"),
              "From one solid piece of aluminum comes a MacBook Pro that's thin and light, "
              "beautifully streamlined, and durable.");
    EXPECT_EQ(sampleOf("bad_subject.eml"), "hello world");
}

}  // namespace
}  // namespace tolvane
