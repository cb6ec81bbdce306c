#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tolvane {

// A structural check of a fastText model file, run before the file is handed to the library.
// The library trusts every size it reads: a truncated or foreign file can make it loop forever
// reading past the end, allocate without bound or index past its tables. The check walks the
// whole layout (header, arguments, dictionary, both matrices) against the file's real length
// and the library's own limits, without keeping anything.
namespace FastTextModelFile {

// The error of the first thing wrong with the file ("not a fastText model", "truncated ..."),
// or none when the library can load it safely.
std::optional<std::string> check(const std::filesystem::path& path);

}  // namespace FastTextModelFile
}  // namespace tolvane
