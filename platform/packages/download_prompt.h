#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tolvane {

// What the download prompt asks: whether to download the language packs that translating from one
// language into another still needs (one or two, when the translation goes through a second
// language), all at once.
struct DownloadPrompt {
    std::string source;                 // language codes as given ("es")
    std::string target;                 // "en"
    std::string sourceName;             // display names in the user's language ("Spanish")
    std::string targetName;             // "English"
    std::vector<std::string> packages;  // what "Download" installs ("apertium-fr-es")

    // The prompt's texts, naming both languages.
    std::string title() const;
    std::string message() const;
};

// Shows the download prompt. Behind an interface so that tests answer it without a display.
class DownloadPromptPresenter {
  public:
    virtual ~DownloadPromptPresenter() = default;

    // Shows `prompt`; `answer` is called once, with true for "Download" and false for "Cancel"
    // (closing the prompt counts as "Cancel"), unless the prompt is dismissed first. Only one
    // prompt is shown at a time.
    virtual void present(const DownloadPrompt& prompt,
                         std::function<void(bool download)> answer) = 0;

    // Takes the shown prompt away without an answer.
    virtual void dismiss() = 0;
};

}  // namespace tolvane
