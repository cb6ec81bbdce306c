#pragma once

#include <string>
#include <vector>

namespace tolvane {

// The catalogues of user-visible texts are keyed by their English text; each screen folder keeps
// its own table of the English entries that differ from their keys. This fills a catalogue entry's
// placeholders the one way every catalogue reads them.
namespace TextCatalogue {

// `pattern` with "%@" and "%lld" replaced by `values` in order, "%1$@" / "%2$lld" by the value at
// that position (later plain placeholders continue after it), and "%%" by "%". A placeholder
// without a value leaves nothing; any other "%" stays as written.
std::string fill(const std::string& pattern, const std::vector<std::string>& values);

}  // namespace TextCatalogue
}  // namespace tolvane
