#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tolvane {

// The stretches of a text that a translation must give back exactly as they were: the inline
// markers a caller carries formatting with ("<x1>", "</x1>"), and what a reader copies out of a
// sentence — e-mail addresses, web addresses and file paths. The engine sends them as format
// blocks, which no stage translates and every stage keeps in place.
//
// The rules are conservative, so that prose is never taken for an address:
//  - a stretch starts at the start of the text or after white space, an opening bracket or
//    quotation mark, "<", ">", ",", ";", ":", "¿" or "¡";
//  - e-mail address: a local part of letters, digits and "._%+-" (not starting or ending with
//    "."), "@", then two or more labels of letters, digits and "-" joined by single dots, the
//    last one of letters only and at least two long;
//  - web address: a scheme (a letter, then letters, digits and "+.-") followed by "://",
//    "mailto:", or "www." (any case), then the characters up to white space, a control
//    character, "<", ">", '"', "`" or a quotation mark, and at least one letter or digit after
//    the prefix;
//  - file path: "/", "~/" or a drive ("C:\" or "C:/"), then segments parted by "/" (and "\"
//    after a drive) up to what ends a web address; at least two segments, the "~" or the drive
//    counting as one ("/home/juan", "~/notas.txt", "C:\tmp"; not "/etc", "y/o" or "km/h");
//  - a web address or a path never ends in ".,;:!?*_~'" or in a closing bracket that it does
//    not open itself (a sentence's punctuation or the bracket around it);
//  - bytes that are not well-formed UTF-8 end a stretch.
namespace VerbatimSpans {

enum class Kind { marker, emailAddress, webAddress, filePath };

struct Span {
    std::size_t start = 0;
    std::size_t length = 0;
    Kind kind = Kind::marker;
};

// The stretches in text order; they never overlap.
std::vector<Span> find(std::string_view text);

// find(), adding to `charactersRead` each character it looked at, as often as it looked at it:
// a few times the text's length at most, whatever the text.
std::vector<Span> find(std::string_view text, std::size_t& charactersRead);

// Length of an inline marker "<xN>" or "</xN>" (N decimal digits) at pos, or 0.
std::size_t markerLength(std::string_view text, std::size_t pos);

}  // namespace VerbatimSpans
}  // namespace tolvane
