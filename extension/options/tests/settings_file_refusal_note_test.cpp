// The popup's note after a choice was not written to a settings file that reads: what refused is
// named with the remedy that mends it.
#include "extension/options/settings_file_refusal_note.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tolvane {
namespace {

// Turns made-up write errors into problems and compares the whole note. No file is touched: the
// settings file is /h/s.json by name alone, and the error code, message and path in each status
// decide the outcome.
TEST(SettingsFileRefusalNoteTest, NamesWhatRefusedAndItsRemedy) {
    struct Case {
        const char* name;
        // Its last argument is the path that refused. It differs from /h/s.json when the settings
        // file is a link or when the lock was the obstacle.
        Status written;
        std::optional<std::string> note;  // none: the model's own note for the file's rights
    };
    // The same code can need different notes. EACCES on /h/s.json gives none, on /d/s.json it
    // tells of a link and names the folder /d, and on /h/s.json.lock it asks for rights to the
    // lock as well. With the path unchanged, the code decides: ENOSPC gives none, while EFBIG
    // gives the advice about file-size limits. For a link or a folder at the lock, the note says
    // what stands there instead of quoting the system's error text.
    const Case cases[] = {
        {"no rights to the file's folder",
         Status::error(EACCES, "Could not create /h/.s.json.tmp-0", "/h/s.json"), std::nullopt},
        {"a full disk", Status::error(ENOSPC, "Could not write /h/.s.json.tmp-0", "/h/s.json"),
         std::nullopt},
        {"a file-size limit", Status::error(EFBIG, "Could not write /h/.s.json.tmp-0", "/h/s.json"),
         "Tolvane couldn't save this choice: /h/s.json can't be written (File too large). The "
         "file is kept as it is. A limit on file sizes refuses a file that large: start Mail "
         "without that limit (see ulimit -f), then choose again."},
        {"a link whose target's folder refuses",
         Status::error(EACCES, "Could not create /d/.s.json.tmp-0", "/d/s.json"),
         "Tolvane couldn't save this choice: /h/s.json can't be written (Permission denied). It "
         "is a link to /d/s.json, which is kept as it is. Give your user account write rights to "
         "that file and its folder, /d, then choose again."},
        {"no rights to the lock",
         Status::error(EACCES, "Could not open the lock /h/s.json.lock", "/h/s.json.lock"),
         "Tolvane couldn't save this choice: /h/s.json can't be written (Permission denied). The "
         "file is kept as it is. Give your user account write rights to the file, its lock "
         "/h/s.json.lock and their folder, then choose again."},
        {"a link at the lock",
         Status::error(ELOOP, "Not locking /h/s.json.lock: it is a link", "/h/s.json.lock"),
         "Tolvane couldn't save this choice: /h/s.json can't be written, as its lock "
         "/h/s.json.lock is a link, which Tolvane doesn't follow. The file is kept as it is. "
         "Remove the link, then choose again."},
        {"a folder at the lock",
         Status::error(EISDIR, "Could not open the lock /h/s.json.lock", "/h/s.json.lock"),
         "Tolvane couldn't save this choice: /h/s.json can't be written, as its lock "
         "/h/s.json.lock is a folder. The file is kept as it is. Remove the folder, then choose "
         "again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The default Status stands for a read that succeeded, which makes this a refused write
        // and not an unreadable file.
        const auto problem = SettingsFileProblem::of(Status(), c.written, "/h/s.json");
        // Stops the test here if there is no problem, as the next line dereferences it.
        ASSERT_TRUE(problem);
        // Both sides are optionals, so a case that expects none also fails when a note appears.
        EXPECT_EQ(settingsFileRefusalNote(*problem), c.note);
    }
    // A file that cannot be read has its own note.
    EXPECT_EQ(settingsFileRefusalNote(*SettingsFileProblem::of(
                  Status::error(EACCES, "Permission denied"), "/h/s.json")),
              std::nullopt);
}

}  // namespace
}  // namespace tolvane
