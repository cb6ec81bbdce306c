#pragma once

#include <functional>
#include <string>

namespace tolvane {

// What the download prompt asks: whether to download the language pack of a pair.
struct DownloadPrompt {
    std::string source;      // language codes as given ("es")
    std::string target;      // "en"
    std::string sourceName;  // display names in the user's language ("Spanish")
    std::string targetName;  // "English"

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
