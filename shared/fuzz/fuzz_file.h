#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tolvane {

// A file in a private temporary folder that a fuzz target rewrites for every input, for readers
// that only read from files. The folder is removed when the process ends normally.
class FuzzFile {
  public:
    explicit FuzzFile(const std::string& name) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tolvane-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder_ = pattern;
        path_ = folder_ / name;
    }
    ~FuzzFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    // Replaces the file (a new file each time, so readers that cache by identity read it again).
    void write(std::string_view bytes) const {
        const std::filesystem::path next = folder_ / "next";
        {
            std::ofstream out(next, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        std::filesystem::rename(next, path_);
    }

  private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

}  // namespace tolvane
