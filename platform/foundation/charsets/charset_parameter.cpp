/*
 * Gathers the parts of a charset name from a field's parameters and puts them together on request.
 * offer() sorts a parameter by the shape of its name into one of three stores and keeps the value
 * undecoded; value() picks the store and decodes, so parameters may come in any order. Nothing
 * clears the stores, so one object serves one field.
 */
#include "platform/foundation/charsets/charset_parameter.h"

namespace tolvane::charsets {
namespace {

constexpr std::string_view parameterName = "charset";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" becomes the byte it names; a "%" without two hexadecimal digits stays as it is.
std::string percentDecoded(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // Both digits must lie inside the value: in "f%2D8" the "%" at index 1 reaches to 3, and 2
        // * 16 + 13 gives 45, the "-".
        if (value[i] == '%' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 &&
            hexValue(value[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// An extended value begins with its own charset and language ("utf-8'en'"); both may be empty.
// A value without the two apostrophes is taken whole, as readers do.
std::string_view withoutCharsetAndLanguage(std::string_view value) {
    const size_t first = value.find('\'');
    if (first == std::string_view::npos) return value;
    const size_t second = value.find('\'', first + 1);
    if (second == std::string_view::npos) return value;
    return value.substr(second + 1);
}

}  // namespace

bool CharsetParameter::offer(std::string_view name, std::string_view value) {
    if (name.substr(0, parameterName.size()) != parameterName) return false;
    std::string_view rest = name.substr(parameterName.size());
    if (rest.empty()) {
        // An empty plain value is taken but not stored, so it does not wipe out an earlier plain
        // value or hide the other forms.
        if (!value.empty()) plain_ = std::string(value);
        return true;
    }
    if (rest.front() != '*') return false;
    rest.remove_prefix(1);
    if (rest.empty()) {
        extended_ = std::string(value);
        return true;
    }
    const bool encoded = rest.back() == '*';
    if (encoded) rest.remove_suffix(1);
    if (rest.empty() || rest.size() > 2) return false;
    size_t number = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<size_t>(c - '0');
    }
    if (rest.size() == 2 && rest.front() == '0') return false;  // "01" numbers no piece
    // Still a form of the parameter, hence true, but dropped before the resize, so that a name
    // cannot grow the vector past 64 slots.
    if (number >= maxPieces) return true;
    // Slots the resize skips stay empty, and value() stops at the first of them; a repeated number
    // overwrites the earlier piece.
    if (pieces_.size() <= number) pieces_.resize(number + 1);
    pieces_[number] = Piece{std::string(value), encoded};
    return true;
}

std::string CharsetParameter::value() const {
    if (!plain_.empty()) return plain_;
    // The prefix is cut before decoding, so that an encoded apostrophe ("%27") is not taken for
    // one of its two marks.
    if (extended_) return percentDecoded(withoutCharsetAndLanguage(*extended_));
    std::string joined;
    for (size_t i = 0; i < pieces_.size() && pieces_[i]; ++i) {
        const Piece& piece = *pieces_[i];
        if (!piece.encoded) {
            joined += piece.value;
        } else {
            joined += percentDecoded(i == 0 ? withoutCharsetAndLanguage(piece.value)
                                            : std::string_view(piece.value));
        }
    }
    return joined;
}

}  // namespace tolvane::charsets
