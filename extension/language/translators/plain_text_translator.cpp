#include "extension/language/translators/plain_text_translator.h"

#include <array>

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

bool hasLetter(std::string_view text) {
    CharacterView chars(text);
    for (size_t pos = 0; pos < text.size(); pos = chars.next(pos)) {
        if (TextUnits::isLetter(chars.at(pos))) return true;
    }
    return false;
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

// Lines of the text: split at line feeds, each losing one carriage return at its end.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (true) {
        size_t feed = text.find('\n', start);
        std::string_view line = text.substr(
            start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    return lines;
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

std::vector<Block> blocks(std::string_view text) {
    const bool forwarded = HtmlTextTransformer::isForwardedHeader(text);
    std::vector<Block> out;

    std::optional<std::string> openIndent;
    std::vector<std::string_view> openLines;
    auto closeParagraph = [&] {
        if (!openIndent) return;
        std::string joined;
        for (size_t i = 0; i < openLines.size(); ++i) {
            if (i > 0) joined.push_back(' ');
            joined.append(openLines[i]);
        }
        out.push_back(Block::paragraph(std::move(*openIndent), std::move(joined)));
        openIndent.reset();
        openLines.clear();
    };
    auto emitVerbatim = [&](std::string_view line) {
        closeParagraph();
        out.push_back(Block::verbatim(std::string(line)));
    };

    bool inHeaderBlock = forwarded;
    bool headerFieldSeen = false;
    bool inReplyTail = false;

    for (std::string_view line : splitLines(text)) {
        if (inReplyTail) {
            emitVerbatim(line);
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
                emitVerbatim(line);
                headerFieldSeen = headerFieldSeen || field;
                if (trimmed.empty() && headerFieldSeen) inHeaderBlock = false;
                continue;
            }
            inHeaderBlock = false;
        }
        if (!forwarded && TextUnits::startsWith(trimmed, "From: ") &&
            (TextUnits::contains(trimmed, "@") || TextUnits::contains(trimmed, "<"))) {
            inReplyTail = true;
            emitVerbatim(line);
            continue;
        }
        if (trimmed.empty() || trimmed[0] == '>' || !hasLetter(trimmed) || isLinkLine(trimmed)) {
            emitVerbatim(line);
            continue;
        }
        std::string prefix = std::string(indent) + std::string(quotePrefix);
        const std::string marker = listMarker(trimmed);
        if (!marker.empty()) {
            closeParagraph();
            openIndent = prefix + marker;
            openLines.push_back(trimmed.substr(marker.size()));
        } else if (openIndent) {
            openLines.push_back(trimmed);
        } else {
            openIndent = std::move(prefix);
            openLines.push_back(trimmed);
        }
    }
    closeParagraph();
    return out;
}

Result translate(const std::string& text, const std::string& source, const std::string& target,
                 double timeout, TextTranslator& translator, std::optional<int> characterLimit) {
    const std::string lineBreak = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const auto parts = blocks(text);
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

    result.outcome = translator.translate(paragraphs, source, target, timeout);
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
    return result;
}

}  // namespace PlainTextTranslator
}  // namespace tolvane
