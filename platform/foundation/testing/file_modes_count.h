#pragma once

// Makes a file's rights count for this thread's file access even when the tests run as root, as
// they count for every other user: while the object lives, a root thread opens files as nobody
// (its file-system user and group become 65534), so a file with rights 000 cannot be opened.
// Only this thread's file access changes: the process keeps its user, other threads their
// rights. For a user who is not root, rights count already and nothing changes.
//
//     test_support::FileModesCount::letThrough(home.root(), file);  // folders and file open to all
//     { test_support::FileModesCount asUser; ...reads of `file`... }
#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>

namespace tolvane::test_support {

class FileModesCount {
  public:
    FileModesCount() {
        if (geteuid() != 0) return;
        setfsgid(nobody);
        setfsuid(nobody);
        // setfsuid answers the previous value whatever happens: asking again tells what holds.
        dropped_ = setfsuid(static_cast<uid_t>(-1)) == nobody;
        active_ = dropped_;
        if (!dropped_) restore();
    }
    ~FileModesCount() {
        if (dropped_) restore();
    }
    FileModesCount(const FileModesCount&) = delete;
    FileModesCount& operator=(const FileModesCount&) = delete;

    // False only for root without the right to change its file-system user (then nothing can
    // be made unreadable to it, and a test that needs it is skipped).
    bool active() const { return geteuid() != 0 || active_; }

    // Lets every user through the folders from `top` down to `file`'s and read and write `file`,
    // so that only what a test does to the file's own rights decides whether it opens.
    static void letThrough(const std::filesystem::path& top, const std::filesystem::path& file) {
        using std::filesystem::perms;
        std::error_code error;
        for (auto folder = file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
            std::filesystem::permissions(folder, perms::group_exec | perms::others_exec,
                                         std::filesystem::perm_options::add, error);
            if (folder == top || folder == folder.root_path()) break;
        }
        std::filesystem::permissions(file, static_cast<perms>(0666),
                                     std::filesystem::perm_options::replace, error);
    }

  private:
    static constexpr uid_t nobody = 65534;

    static void restore() {
        setfsuid(0);
        setfsgid(0);
    }

    bool dropped_ = false;
    bool active_ = false;
};

}  // namespace tolvane::test_support
