/*
 * Joins the sender's soft-broken lines into one reader's line per paragraph, and turns a changed
 * reader's text back into lines for sending. The constructor does the joining once and notes which
 * of the sender's lines each paragraph came from. Then write looks up each changed line among
 * those reader's lines: a match copies the sender's lines, anything else goes through fixedLine.
 * It changes no member, so one object can serve several changed texts.
 */
#include "extension/visible_text/flowed_text.h"

#include "extension/visible_text/text_units.h"

#include <algorithm>
#include <map>

namespace tolvane {

namespace {

constexpr std::string_view kSignatureSeparator = "-- ";

// One of the sender's lines as a flowed reader takes it apart.
struct FlowedLine {
    std::size_t depth = 0;
    std::string_view content;  // without quote marks and stuffing
    bool soft = false;         // ends in a space that breaks a paragraph's line
};

FlowedLine readLine(std::string_view line) {
    FlowedLine read;
    while (read.depth < line.size() && line[read.depth] == '>') ++read.depth;
    read.content = line.substr(read.depth);
    if (!read.content.empty() && read.content.front() == ' ') read.content.remove_prefix(1);
    // The separator is tested after quote marks and stuffing are gone, so "> -- " is a hard line
    // too.
    read.soft =
        read.content != kSignatureSeparator && !read.content.empty() && read.content.back() == ' ';
    return read;
}

std::string quoteMarks(std::size_t depth) {
    return depth == 0 ? std::string() : std::string(depth, '>') + " ";
}

// A line of the changed text as one fixed flowed line that a plain reader shows the same way.
std::string fixedLine(std::string_view line) {
    std::size_t depth = 0;
    while (depth < line.size() && line[depth] == '>') ++depth;
    std::string_view content = line.substr(depth);
    // After quote marks this space is the one quoteMarks put there; on an unquoted line a leading
    // space is text and stays.
    if (depth > 0 && !content.empty() && content.front() == ' ') content.remove_prefix(1);
    if (content != kSignatureSeparator) {
        while (!content.empty() && content.back() == ' ') content.remove_suffix(1);
    }
    // With no content this gives "> ", which still joins nothing, as readLine takes that space for
    // stuffing.
    if (depth > 0) return std::string(depth, '>') + " " + std::string(content);
    const bool stuff = (!content.empty() && content.front() == ' ') || content.starts_with("From ");
    return (stuff ? " " : "") + std::string(content);
}

}  // namespace

FlowedText::FlowedText(std::string_view text, bool delSp)
    : lines_([text] {
          const std::vector<std::string_view> lines = TextUnits::lines(text);
          return std::vector<std::string>(lines.begin(), lines.end());
      }()),
      lineBreak_(text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n") {
    for (std::size_t i = 0; i < lines_.size();) {
        Paragraph paragraph;
        paragraph.firstLine = i;
        FlowedLine line = readLine(lines_[i]);
        const std::size_t depth = line.depth;
        std::string joined;
        for (;;) {
            std::string_view content = line.content;
            ++i;
            // i already points at the following line, so its bound is tested before lines_[i] is
            // read. "a " and "b" give "a b", or "ab" under delSp; a last line that joins nothing
            // keeps its space.
            const bool joins = line.soft && i < lines_.size() && [&] {
                const FlowedLine next = readLine(lines_[i]);
                return next.depth == depth && next.content != kSignatureSeparator;
            }();
            if (joins && delSp) content.remove_suffix(1);
            joined.append(content);
            if (!joins) break;
            line = readLine(lines_[i]);
        }
        paragraph.lineCount = i - paragraph.firstLine;
        paragraph.readerLine = quoteMarks(depth) + joined;
        paragraphs_.push_back(std::move(paragraph));
    }
    for (std::size_t p = 0; p < paragraphs_.size(); ++p) {
        if (p > 0) readerText_.append(lineBreak_);
        readerText_.append(paragraphs_[p].readerLine);
    }
}

std::string FlowedText::write(std::string_view changedReaderText) const {
    // The paragraphs by their reader's line, so that one kept as it was is found in order.
    std::map<std::string_view, std::vector<std::size_t>> byLine;
    // The keys view strings in paragraphs_, which stay unchanged while the map lives. Rising p
    // leaves each index list sorted, as lower_bound below needs.
    for (std::size_t p = 0; p < paragraphs_.size(); ++p) {
        byLine[paragraphs_[p].readerLine].push_back(p);
    }
    std::string out;
    std::size_t next = 0;  // paragraphs before it were written already
    bool first = true;
    const auto append = [&](std::string_view line) {
        if (!first) out.append(lineBreak_);
        out.append(line);
        first = false;
    };
    for (const std::string_view line : TextUnits::lines(changedReaderText)) {
        const auto found = byLine.find(line);
        if (found != byLine.end()) {
            const auto& indices = found->second;
            // Equal lines are taken in order: with blank paragraphs 1 and 3, writing 1 sets next
            // to 2, so the next blank line finds 3. Once none is left, the line is written fixed.
            const auto at = std::lower_bound(indices.begin(), indices.end(), next);
            if (at != indices.end()) {
                const Paragraph& paragraph = paragraphs_[*at];
                for (std::size_t l = 0; l < paragraph.lineCount; ++l) {
                    append(lines_[paragraph.firstLine + l]);
                }
                next = *at + 1;
                continue;
            }
        }
        append(fixedLine(line));
    }
    return out;
}

}  // namespace tolvane
