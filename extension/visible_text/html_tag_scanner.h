#pragma once

#include "extension/visible_text/character_view.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane {

namespace HtmlTextTransformer {

// Positions in these functions are byte offsets into the UTF-8 text, on character boundaries.

// Position of the ">" that ends the tag whose inside starts at start (just after the "<", or at
// the end of the tag name); a ">" inside a quoted attribute value does not count. Attributes read
// as browsers read them: a quotation mark opens a value only right after the "=" that follows an
// attribute name ("<a =\"x>" ends at its first ">"), and one inside an unquoted value is a plain
// character. The end of the text when the tag has no end.
std::size_t tagEnd(std::string_view html, std::size_t start);

// Whether markup begins at the "<" at position: before a letter, "!", "?", or "/" and any
// character. rawTextElement is the raw-text element the walk is inside ("script" or "style"), or
// empty for none: inside one, only its own end tag is markup.
bool isTagStart(std::string_view html, std::size_t position, std::string_view rawTextElement = {});

// tagEnd with the same attribute states, read one code point at a time as an HTML parser's
// tokenizer reads: a ">" ends the tag even when a combining mark follows it. For readers that
// must find what a parser finds (the in-email banner's place), not what the visible-text rules
// see.
std::size_t tagEndByCodePoint(std::string_view html, std::size_t start);

}  // namespace HtmlTextTransformer

// The name of a start or end tag as the visible-text rules read it.
struct HtmlTagName {
    std::string name;           // the letters of the name, lowercased
    bool isEnd = false;         // the tag began with "/"
    std::size_t nameStart = 0;  // first position of the name text (after a "/")
    std::size_t nameStop = 0;   // the space, tab, CR, LF or ">" that ends the name, or the end
    bool reachedEnd = false;    // the name ran to the end of the text
};

// Whether the tag ends an open document head, as browsers end it: the body's start tag, or a
// start tag of an element that only the body holds (a paragraph, a table, a div...), or the end
// tag of the body or the document. Text other than white space ends it too (see
// endsDocumentHead(std::string_view)).
bool endsDocumentHead(const HtmlTagName& tag);

// Whether a run of text inside the head holds anything but ASCII white space (space, tab, CR,
// LF, form feed): such text is body content, and the head ends before it.
bool endsDocumentHead(std::string_view text);

// Tag-level scanning over one text, sharing its character view with the walk that uses it.
class HtmlTagScanner {
  public:
    explicit HtmlTagScanner(const CharacterView& chars) : chars_(chars) {}

    std::size_t tagEnd(std::size_t start) const;
    bool isTagStart(std::size_t position, std::string_view rawTextElement) const;
    // Reads the tag name from position j, just after the "<".
    HtmlTagName readTagName(std::size_t j) const;
    // Whether the three characters from j are "!--".
    bool opensComment(std::size_t j) const;
    // Whether the markup whose inside starts at j (just after the "<") is read as a comment that
    // ends at the first ">": "</" before anything but a letter ("</>", "</ b>", "</1>"), "<?" and
    // "<!" other than "<!--" (a document type declaration ends the same way).
    bool opensBogusComment(std::size_t j) const;
    // Position of the ">" that ends such a comment, the first after j; the end of the text when
    // there is none.
    std::size_t bogusCommentEnd(std::size_t j) const;
    // The position just after the first "-->" whose first dash lies at or after scanStart, or
    // npos when the comment never ends.
    std::size_t commentEnd(std::size_t scanStart) const;
    // The end of a comment whose "<!--" ends just before afterOpening, as browsers read it: "<!-->"
    // and "<!--->" are whole (empty) comments, any other ends after the first "-->" that starts
    // at or after afterOpening. npos when the comment never ends.
    std::size_t commentEndAfterOpening(std::size_t afterOpening) const;
    // The first position at or after from where markup starts, or the end of the text.
    std::size_t nextTagStart(std::size_t from, std::string_view rawTextElement) const;

  private:
    const CharacterView& chars_;
};

}  // namespace tolvane
