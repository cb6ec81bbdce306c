#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// Plain text sent as format=flowed (RFC 3676), read as its readers read it and written back so
// that flowed and plain readers both show it right.
//
// Reading: a line's quote depth is the number of ">" it starts with; one space after them (or
// at the start of an unquoted line) is space-stuffing and is removed; a line that then ends in
// a space is soft-broken and joins the next line of the same depth — under delsp=yes without
// that space, which the sender added only to break the line. "-- " (the signature separator)
// never joins, and a change of quote depth ends a paragraph. The reader's text has one line per
// paragraph: its depth as ">" marks and one space (none for depth 0), then the joined text.
//
// Writing: the reader's text, changed by a translation, goes back line by line. A line that is
// still one of the reader's lines (a quoted reply, a blank line) is written as the sender's own
// lines, byte for byte; any other line is written as one fixed line — no trailing space, space-
// stuffed where a flowed reader would otherwise take its start for stuffing or a quote ("From "
// too, which some transports change). A plain reader shows such a line as it is, and a flowed
// reader joins nothing to it, whatever delsp says, so the part's label can stay as it is.
class FlowedText {
  public:
    FlowedText(std::string_view text, bool delSp);

    // The text as a flowed reader shows it, with the part's own line break.
    const std::string& readerText() const { return readerText_; }

    // The part's text for a changed reader's text (lines joined with the part's line break).
    std::string write(std::string_view changedReaderText) const;

  private:
    struct Paragraph {
        std::string readerLine;
        std::size_t firstLine = 0;  // its lines in `lines_`
        std::size_t lineCount = 0;
    };

    std::vector<std::string> lines_;  // the sender's lines, without their line breaks
    std::vector<Paragraph> paragraphs_;
    std::string lineBreak_;
    std::string readerText_;
};

}  // namespace tolvane
