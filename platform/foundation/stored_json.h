#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tolvane {

// JSON read from and written to stored files. Every walk over a JSON value (parsing, decoding,
// encoding, checking) recurses once per level, so a file nested thousands of levels deep would
// exhaust the stack of whichever process reads it: stored JSON is refused beyond `maxDepth`
// levels of arrays and objects. The records stored here nest a handful of levels.
namespace StoredJSON {

inline constexpr size_t maxDepth = 64;

// The deepest nesting of arrays and objects in `text` (brackets inside strings do not count),
// counting stops once it passes `limit`. Text that is not JSON gives some number as well; the
// parser rejects it afterwards.
size_t nestingDepthOfText(std::string_view text, size_t limit = maxDepth);
// The depth of a value (a scalar is 0, an empty array 1), counting stops once it passes `limit`.
// Walks without recursion.
size_t nestingDepth(const nlohmann::json& value, size_t limit = maxDepth);
// The parsed text, or none when it is malformed or nested deeper than `maxDepth`.
std::optional<nlohmann::json> parse(std::string_view text);

}  // namespace StoredJSON

}  // namespace tolvane
