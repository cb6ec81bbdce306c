#pragma once

// The characters Apertium's stream format gives a meaning to, and the places in a line where the
// tests of every path that sends text to the engine put each of them. Header-only, for tests.

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::testing {

// "[ ] ^ $ @ \ / < > { }" are the format's own; "*", "#", "~" and "+" are marks its stages
// write (a word the dictionary does not know, one the generator could not form, the
// post-generator's mark, the parts of one written word).
inline constexpr std::string_view kStreamCharacters = "[]^$@\\/<>{}*#~+";

struct PlacedCharacter {
    char character = 0;
    std::string placement;  // "alone", "end", "middle", "doubled"
    std::string text;
};

// Each stream character alone, at the end of the line `head tail`, in its middle (between `head`
// and `tail`) and doubled at its end.
inline std::vector<PlacedCharacter> placedStreamCharacters(const std::string& head,
                                                           const std::string& tail) {
    std::vector<PlacedCharacter> placed;
    const std::string line = head + " " + tail;
    for (const char c : kStreamCharacters) {
        const std::string one(1, c);
        placed.push_back({c, "alone", one});
        placed.push_back({c, "end", line + " " + one});
        placed.push_back({c, "middle", head + " " + one + " " + tail});
        placed.push_back({c, "doubled", line + " " + one + one});
    }
    return placed;
}

}  // namespace tolvane::testing
