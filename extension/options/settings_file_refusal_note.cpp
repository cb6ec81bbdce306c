#include "extension/options/settings_file_refusal_note.h"

#include "extension/options/options_texts.h"

namespace tolvane {

std::optional<std::string> settingsFileRefusalNote(const SettingsFileProblem& file) {
    using Refusal = SettingsFileProblem::Refusal;
    if (!file.readable()) return std::nullopt;
    switch (file.refusal) {
        case Refusal::lockIsLink:
            //: Options popup: note after a language choice could not be written because a link
            //: stands at the settings file's lock; the first %@ is the settings file's path, the
            //: second the lock's.
            return OptionsTexts::format(
                "Tolvane couldn't save this choice: %@ can't be written, as its lock %@ is a "
                "link, which Tolvane doesn't follow. The file is kept as it is. Remove the link, "
                "then choose again.",
                {file.file, file.refusedFile});
        case Refusal::lockIsFolder:
            //: Options popup: note after a language choice could not be written because a folder
            //: stands at the settings file's lock; the first %@ is the settings file's path, the
            //: second the lock's.
            return OptionsTexts::format(
                "Tolvane couldn't save this choice: %@ can't be written, as its lock %@ is a "
                "folder. The file is kept as it is. Remove the folder, then choose again.",
                {file.file, file.refusedFile});
        case Refusal::sizeLimit:
            //: Options popup: note after a language choice could not be written because a limit
            //: on file sizes refuses the settings file; the first %@ is its path, the second the
            //: system's reason ("File too large").
            return OptionsTexts::format(
                "Tolvane couldn't save this choice: %@ can't be written (%@). The file is kept as "
                "it is. A limit on file sizes refuses a file that large: start Mail without that "
                "limit (see ulimit -f), then choose again.",
                {file.file, file.reason});
        case Refusal::space:
            return std::nullopt;
        case Refusal::rights:
            break;
    }
    if (file.refusedAtLock()) {
        //: Options popup: note after a language choice could not be written because the
        //: settings file's lock can't be written; the first %@ is the settings file's path, the
        //: second the system's reason (for example "Permission denied"), the third the lock's
        //: path.
        return OptionsTexts::format(
            "Tolvane couldn't save this choice: %@ can't be written (%@). The file is kept as it "
            "is. Give your user account write rights to the file, its lock %@ and their folder, "
            "then choose again.",
            {file.file, file.reason, file.refusedFile});
    }
    if (!file.refusedThroughLink()) return std::nullopt;
    //: Options popup: note after a language choice could not be written because the settings
    //: file is a link and the file it links to, or that file's folder, can't be written; the
    //: first %@ is the settings file's path, the second the system's reason (for example
    //: "Permission denied"), the third the file it links to, the fourth that file's folder.
    return OptionsTexts::format(
        "Tolvane couldn't save this choice: %@ can't be written (%@). It is a link to %@, which "
        "is kept as it is. Give your user account write rights to that file and its folder, %@, "
        "then choose again.",
        {file.file, file.reason, file.refusedFile, file.refusedFolder()});
}

}  // namespace tolvane
