#pragma once

#include <cstddef>
#include <string_view>

// Where markup begins and ends, as the HTML tokenizer reads it. Every reader of HTML in the
// extension (the visible-text walks, the translator's tokenizer, the in-email banner's place)
// asks these functions, so they never disagree on what is a tag, a comment or raw text.
//
// The characters that make markup are ASCII, and the tokenizer reads code points, so these
// functions read bytes: a combining mark after ">" or "-->" is text after the markup, not part
// of it. Positions are byte offsets into UTF-8 text.
namespace tolvane::HtmlTextTransformer {

// Whether what follows a "<" (inside: the position just after it) makes it markup: an ASCII
// letter, "!", "?", or "/" with anything after it. Anything else, "<" at the end of the text
// and "</" at the end included, is text.
bool opensMarkup(std::string_view html, std::size_t inside);

// Whether the markup whose inside starts at `inside` opens a comment ("!--").
bool opensComment(std::string_view html, std::size_t inside);

// Whether the markup whose inside starts at `inside` is read as a comment up to the first ">":
// "</" before anything but an ASCII letter ("</>", "</ b>", "</1>"), "<?", and "<!" other than
// "<!--" (a document type declaration ends the same way).
bool opensBogusComment(std::string_view html, std::size_t inside);

// Position of the ">" that ends such a comment, the first after `inside`; the end of the text
// when there is none.
std::size_t bogusCommentEnd(std::string_view html, std::size_t inside);

// The position just after a comment whose "<!--" ends just before afterOpening: "<!-->" and
// "<!--->" are whole (empty) comments; any other ends after the first "-->" or "--!>" (two
// dashes or more, then ">" or "!>"). npos when the comment never ends.
std::size_t commentEnd(std::string_view html, std::size_t afterOpening);

// Position of the ">" that ends the tag whose inside starts at start (just after the "<", or at
// the end of the tag name); a ">" inside a quoted attribute value does not count. Attributes read
// as browsers read them: a quotation mark opens a value only right after the "=" that follows an
// attribute name ("<a =\"x>" ends at its first ">"), and one inside an unquoted value is a plain
// character. The end of the text when the tag has no end.
std::size_t tagEnd(std::string_view html, std::size_t start);

// Whether the tag name that starts at nameStart is `name` (lower-case ASCII), compared ignoring
// ASCII case, and ends there as a tag name ends: at white space, "/", ">" or the end of the text.
// So "<xmp-a>" and "<script1>" are other elements.
bool isTagNamed(std::string_view html, std::size_t nameStart, std::string_view name);

// The element whose start tag's inside starts at `inside`, when the tokenizer reads its content
// as text up to its own end tag: "script", "style", "xmp", "textarea" (whose references are still
// references) and "plaintext" (whose content runs to the end of the text). Empty for any other.
std::string_view rawTextElementOpenedAt(std::string_view html, std::size_t inside);

// Whether the "<" at lt begins the end tag that ends the raw text of `element` (lower-case
// ASCII): "</", the name in any ASCII case, then white space, "/" or ">". Nothing ends
// "plaintext".
bool endsRawText(std::string_view html, std::size_t lt, std::string_view element);

// Position of the "<" of the first such end tag at or after from; npos when there is none.
std::size_t rawTextEnd(std::string_view html, std::size_t from, std::string_view element);

}  // namespace tolvane::HtmlTextTransformer
