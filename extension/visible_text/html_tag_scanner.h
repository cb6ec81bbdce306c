#pragma once

#include "extension/visible_text/character_view.h"
#include "extension/visible_text/html_markup.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane {

namespace HtmlTextTransformer {

// Positions in these functions are byte offsets into the UTF-8 text.

// Whether markup begins at the "<" at position: a "<" that stands as a whole character, before
// an ASCII letter, "!", "?", or "/" and any character (opensMarkup). rawTextElement is the
// raw-text element the walk is inside (rawTextElementOpenedAt), or empty for none: inside one,
// only its own end tag is markup (endsRawText).
bool isTagStart(std::string_view html, std::size_t position, std::string_view rawTextElement = {});

}  // namespace HtmlTextTransformer

// The name of a start or end tag as the visible-text rules read it.
struct HtmlTagName {
    std::string name;           // the letters of the name, lowercased
    bool isEnd = false;         // the tag began with "/"
    std::size_t nameStart = 0;  // first position of the name text (after a "/")
    std::size_t nameStop = 0;   // the white space or ">" that ends the name, or the end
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

// Tag-level scanning over one text, sharing its character view with the walk that uses it. Where
// markup ends is read by the functions of html_markup.h.
class HtmlTagScanner {
  public:
    explicit HtmlTagScanner(const CharacterView& chars) : chars_(chars) {}

    bool isTagStart(std::size_t position, std::string_view rawTextElement) const;
    // Reads the tag name from position j, just after the "<".
    HtmlTagName readTagName(std::size_t j) const;
    // The first position at or after from where markup starts, or the end of the text.
    std::size_t nextTagStart(std::size_t from, std::string_view rawTextElement) const;

  private:
    const CharacterView& chars_;
};

}  // namespace tolvane
