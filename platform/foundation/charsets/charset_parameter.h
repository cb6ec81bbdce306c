// The charset parameter of a Content-Type field as mail readers take it, in its plain form or in
// the forms of RFC 2231 (an extended value, a value continued over numbered pieces).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::charsets {

// Collects the parameters of one Content-Type field that name its charset: `charset=utf-8`,
// `charset*=utf-8''utf-8` (the value's own charset and language, then the value percent-encoded)
// and the pieces `charset*0=`, `charset*1*=`, … (joined in order from 0; a piece whose name
// ends in "*" is percent-encoded, and the first such piece begins with the charset and
// language). A non-empty plain value wins, the last one given; else the extended value; else
// the pieces.
class CharsetParameter {
  public:
    // Takes one parameter (its name in lower case, its value unquoted); false when the name is
    // no form of the charset parameter.
    bool offer(std::string_view name, std::string_view value);

    // The charset the field names; empty when it names none.
    std::string value() const;

  private:
    struct Piece {
        std::string value;
        bool encoded = false;
    };
    // Pieces past this number are not read: no real field needs so many.
    static constexpr size_t maxPieces = 64;

    std::string plain_;
    std::optional<std::string> extended_;
    std::vector<std::optional<Piece>> pieces_;
};

}  // namespace tolvane::charsets
