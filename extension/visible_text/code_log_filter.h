#pragma once

#include <cstddef>
#include <string_view>

namespace tolvane {

class CharacterView;

namespace HtmlTextTransformer {

// Whether the pre block whose content starts at start (just after the ">" of its start tag, a
// byte offset on a character boundary) reads as prose rather than code, a terminal session, a
// log excerpt or data. The block ends at the first "</pre" in any letter case, or at the end.
bool preBlockIsProse(std::string_view html, std::size_t start);

}  // namespace HtmlTextTransformer

// Where the pre blocks of one text end (the first "</pre" in any letter case at or after a start,
// or the end of the text). The last answer is kept: the nested start tags of an unterminated
// block all end at the same place and must not search the same stretch again.
class PreBlockEnds {
  public:
    explicit PreBlockEnds(const CharacterView& html) : html_(html) {}
    std::size_t endFrom(std::size_t start);

  private:
    const CharacterView& html_;
    std::size_t searchedFrom_ = static_cast<std::size_t>(-1);
    std::size_t found_ = 0;
};

// The prose test on the content of one pre block.
bool preBlockContentIsProse(std::string_view content);

}  // namespace tolvane
