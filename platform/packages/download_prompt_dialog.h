#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

#include "platform/packages/download_prompt.h"

class QLabel;
class QPushButton;

namespace tolvane {

// The download prompt as a small dialog: its title, the message naming both languages, "Download"
// (the default button) and "Cancel"; never narrower than the window title needs, so no title bar
// cuts it. Controls have object names for tests: "downloadPromptTitle", "downloadPromptMessage",
// "downloadPromptDownloadButton", "downloadPromptCancelButton".
class DownloadPromptDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit DownloadPromptDialog(const DownloadPrompt& prompt, QWidget* parent = nullptr);

    QPushButton* downloadButton() const { return download_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    QLabel* title_;
    QLabel* message_;
    QPushButton* download_;
    QPushButton* cancel_;
};

// Presents each prompt as a DownloadPromptDialog, window-modal over `parent` when one is given,
// else over the window that asked (the active one), centred on it rather than on the screen.
class DialogDownloadPromptPresenter final : public DownloadPromptPresenter {
  public:
    explicit DialogDownloadPromptPresenter(QWidget* parent = nullptr);
    ~DialogDownloadPromptPresenter() override;

    void present(const DownloadPrompt& prompt, std::function<void(bool download)> answer) override;
    void dismiss() override;

    // The dialog on screen, if any (tests click it).
    DownloadPromptDialog* currentDialog() const { return dialog_; }

  private:
    static QWidget* askingWindow();

    QPointer<QWidget> parent_;
    QPointer<DownloadPromptDialog> dialog_;
};

}  // namespace tolvane
