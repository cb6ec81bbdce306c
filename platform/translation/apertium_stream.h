#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// Apertium's stream format, as the engine writes texts into a null-flush pipeline and reads the
// answers back.
//
// This is the one place that writes the format and undoes its escapes: every text that goes to
// an engine process, to be translated or read by the analyser, is written by `encode`, and every
// answer's text is read back through `decode` or `unescape`.
//
// A text is written as one "chunk": the characters that the format reserves ([ ] ^ $ @ \ / < > {
// } *) are escaped with a backslash, and the chunk ends with the blank "[][\n]" and a NUL, on
// which every stage flushes its answer. Five things are written as format blocks
// ("superblanks", text in square brackets that every stage passes through untouched and in
// place):
//  - inline markers, exactly "<xN>" or "</xN>" with N decimal digits, become "[<xN>]" and
//    "[</xN>]", so a caller can carry formatting through a translation and find each marker
//    again next to the words it belonged to (the HTML translator relies on this);
//  - e-mail addresses, web addresses and file paths inside the text as a reader sees it
//    (VerbatimSpans::findAsRead: a soft hyphen or zero-width space inside a link neither ends
//    it nor is lost), with their own bytes and their reserved characters escaped, so that no
//    word of them is translated;
//  - "~", which the post-generator would otherwise take as its own mark and drop, becomes "[~]";
//  - "<" and ">" become "[\<]" and "[\>]": the engine writes the analysis tags it could not
//    generate ("\<prn\>") just as it would give back a sender's escaped brackets, so only a
//    bracket outside a block may be taken for the engine's (ApertiumAnswer).
//  - "^" becomes "[\u005E]", and is written "\u005E" inside an address's block: the engine's
//    lexical-selection stage (lrx-proc) takes an escaped "^" anywhere for the start of a word
//    and reads on to the next word, over the chunk's end when none follows in it, so the answer
//    of a text ending in "^" never came. No stage gives "\u" a meaning inside a block, and no
//    text is written with it (a sender's backslash is itself escaped), so it reads back as "^".
// The rest, the text the engine translates, is sent in NFC (its dictionaries hold composed
// letters); markers and addresses are set apart first, so a combining mark after a marker never
// fuses with its ">" and an address keeps its bytes.
// A NUL byte becomes a space (it would end the chunk, and the words on either side of it stay
// apart), U+FFFF becomes U+FFFD (the engine's readers stop at it as at the end of their input;
// every other noncharacter passes through them) and every maximal ill-formed UTF-8 subpart
// becomes one U+FFFD.
//
// Every chunk starts with a format block holding its sequence number ("[17]"), which the stages
// pass through in front of the answer: an answer that does not start with the number of the
// chunk it should belong to shows a pipeline out of step, which is never taken as a translation.
namespace ApertiumStream {

// The bytes to write for one text, NUL included.
std::string encode(std::string_view text, uint64_t sequence);

// The format block every chunk and its answer start with: "[17]".
std::string sequenceBlock(uint64_t sequence);

// A piece of an answer (a word as the analyser wrote it, "Mar\/a") with its escapes undone.
std::string unescape(std::string_view text);

// The text of one answer (the bytes before its NUL): the sequence block and the closing blank
// are removed, escapes are undone and format blocks are replaced by their content. None when the
// answer does not start with the chunk's sequence block.
std::optional<std::string> decode(std::string_view answer, uint64_t sequence);

}  // namespace ApertiumStream
}  // namespace tolvane
