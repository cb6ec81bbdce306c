#include "app/settings/settings_file_refusal_text.h"

#include "app/settings/settings_texts.h"

namespace tolvane {

std::optional<std::string> settingsFileRefusalText(const SettingsFileProblem& file) {
    using Refusal = SettingsFileProblem::Refusal;
    if (!file.readable()) return std::nullopt;
    switch (file.refusal) {
        case Refusal::lockIsLink:
            //: Problem card text when a link stands at the settings file's lock; the first %@
            //: is the settings file's path, the second the lock's.
            return SettingsTexts::format(
                "%@ couldn't be written, so your last change wasn't saved: its lock %@ is a "
                "link, which Tolvane doesn't follow. The file is kept as it is, with the settings "
                "shown here. Remove the link (Tolvane makes a new lock in its place), then make "
                "the change again.",
                {file.file, file.refusedFile});
        case Refusal::lockIsFolder:
            //: Problem card text when a folder stands at the settings file's lock; the first %@
            //: is the settings file's path, the second the lock's.
            return SettingsTexts::format(
                "%@ couldn't be written, so your last change wasn't saved: its lock %@ is a "
                "folder. The file is kept as it is, with the settings shown here. Remove the "
                "folder (Tolvane makes a new lock in its place), then make the change again.",
                {file.file, file.refusedFile});
        case Refusal::sizeLimit:
            //: Problem card text when a limit on file sizes refuses the settings file; the
            //: first %@ is its path, the second the system's reason ("File too large").
            return SettingsTexts::format(
                "%@ couldn't be written (%@), so your last change wasn't saved. The file is kept "
                "as it is, with the settings shown here. A limit on file sizes refuses a file "
                "that large: start Tolvane without that limit (see ulimit -f), then make the "
                "change again.",
                {file.file, file.reason});
        case Refusal::space:
            return std::nullopt;
        case Refusal::rights:
            break;
    }
    if (file.refusedAtLock()) {
        //: Problem card text when the settings file's lock can't be written (another user's
        //: lock, or one without write rights); the first %@ is the settings file's path, the
        //: second the system's reason (for example "Permission denied"), the third the lock's
        //: path.
        return SettingsTexts::format(
            "%@ couldn't be written (%@), so your last change wasn't saved. The file is kept as "
            "it is, with the settings shown here. Give your user account write rights to the "
            "file, its lock %@ and their folder (for example: chown your name, chmod 600 the "
            "files and 700 the folder), then make the change again.",
            {file.file, file.reason, file.refusedFile});
    }
    if (!file.refusedThroughLink()) return std::nullopt;
    //: Problem card text when the settings file is a link and the file it links to, or that
    //: file's folder, can't be written; the first %@ is the settings file's path, the second the
    //: system's reason (for example "Permission denied"), the third the file it links to, the
    //: fourth that file's folder.
    return SettingsTexts::format(
        "%@ couldn't be written (%@), so your last change wasn't saved. It is a link to %@, "
        "which is kept as it is, with the settings shown here. Give your user account write "
        "rights to that file and its folder, %@ (for example: chown your name, chmod 600 the "
        "file and 700 the folder), then make the change again.",
        {file.file, file.reason, file.refusedFile, file.refusedFolder()});
}

}  // namespace tolvane
