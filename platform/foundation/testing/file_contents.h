#pragma once

// Reading and writing whole files in tests, through the store every stored file goes through.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/file_store.h"

namespace tolvane::test_support {

// The file's bytes; none when it is missing or cannot be read.
inline std::optional<std::string> fileContents(const std::filesystem::path& file) {
    StoredFile stored = FileStore(file).read();
    if (stored.state != StoredFile::State::read) return std::nullopt;
    return stored.bytes;
}

// Replaces the file atomically, as another process's store would.
inline bool replaceFileContents(const std::filesystem::path& file, std::string_view bytes) {
    return FileStore(file).replace(bytes).ok();
}

}  // namespace tolvane::test_support
