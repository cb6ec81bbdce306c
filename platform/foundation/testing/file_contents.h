#pragma once

// Reading and writing whole files in tests, through the store every stored file goes through, and
// the bytes of a whole folder.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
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

// Every regular file below `folder` with its bytes, by its path relative to the folder: what a
// test compares before and after to see that nothing stored changed.
inline std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[std::filesystem::relative(it->path(), folder, error).string()] = bytes.str();
    }
    return files;
}

// The files that differ between two snapshots of folderContents: added, removed or changed.
inline std::string changedFiles(const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& after) {
    std::string changed;
    auto note = [&changed](const std::string& file, const char* how) {
        changed += (changed.empty() ? "" : ", ") + file + " " + how;
    };
    for (const auto& [file, bytes] : before) {
        const auto found = after.find(file);
        if (found == after.end())
            note(file, "removed");
        else if (found->second != bytes)
            note(file, "changed");
    }
    for (const auto& [file, bytes] : after) {
        if (!before.count(file)) note(file, "added");
    }
    return changed;
}

}  // namespace tolvane::test_support
