#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// Unpacks an update archive (tar, optionally compressed, or zip) into a folder, refusing anything
// that could reach outside it. The whole archive is checked before the first byte is written.
namespace ArchiveUnpacker {

inline constexpr uint64_t maxUnpackedBytes = uint64_t{2} << 30;
inline constexpr size_t maxEntries = 100'000;
// Links followed in a row before a chain counts as a loop (the kernel's own limit).
inline constexpr size_t maxLinkHops = 40;

// Refused: absolute paths, ".." components, paths through a link the archive made, links with an
// absolute target or one that climbs out of the folder, links that lead outside their bundle
// folder once every link on the way is followed (chains included) or loop, hard links, devices,
// pipes and sockets, more than `maxEntries` entries or `maxUnpackedBytes` bytes. Returns the error,
// or none.
std::optional<std::string> check(std::string_view archive);
// check(), then unpacks into `destination` (an existing, empty folder). Files keep their
// permission bits less set-id, sticky and group/world write.
std::optional<std::string> unpack(std::string_view archive,
                                  const std::filesystem::path& destination);

}  // namespace ArchiveUnpacker
}  // namespace tolvane
