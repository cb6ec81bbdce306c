#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// What one leg of a route leaves in its answer that neither the next leg nor the caller may see.
namespace ApertiumAnswer {

// Removes the engine's analysis tags ("<prn>", "<n><sg>", with a "#", "@" or "*" mark in front)
// that a stage let through where it could not generate a word. Works on the answer as the leg
// wrote it, in the stream format (before ApertiumStream::decode): every "<" and ">" of the leg's
// input travelled inside a format block, so a tag outside one is the engine's own, and whatever a
// block holds (the sender's "<nombre>", translated or not, or an inline marker) is kept.
std::string removeAnalysisTags(std::string_view answer);

// Drops both markers of every pair ("<xN>" … "</xN>") that held words in the leg's input but comes
// back with nothing but white space between them: the engine moved its words elsewhere, and a
// caller must find the pair missing (as it would a lost marker) rather than take an empty pair
// for a translation. A later leg could otherwise fill the empty pair with a word that never
// belonged to it.
std::string dropEmptiedMarkerPairs(std::string_view answer, std::string_view input);

}  // namespace ApertiumAnswer
}  // namespace tolvane
