/*
 * Builds the prompt's fixed title and its message, which uses the display names and not the codes.
 */
#include "platform/packages/download_prompt.h"

namespace tolvane {

std::string DownloadPrompt::title() const {
    return "Download Languages";
}

std::string DownloadPrompt::message() const {
    return "To translate between " + sourceName + " and " + targetName +
           " on this computer, the languages need to be downloaded.";
}

}  // namespace tolvane
