#include "platform/packages/download_prompt_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane {

DownloadPromptDialog::DownloadPromptDialog(const DownloadPrompt& prompt, QWidget* parent)
    : QDialog(parent),
      message_(new QLabel(QString::fromStdString(prompt.message()), this)),
      download_(new QPushButton(QStringLiteral("Download"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("downloadPrompt"));
    setWindowTitle(QString::fromStdString(prompt.title()));
    message_->setObjectName(QStringLiteral("downloadPromptMessage"));
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    download_->setObjectName(QStringLiteral("downloadPromptDownloadButton"));
    cancel_->setObjectName(QStringLiteral("downloadPromptCancelButton"));
    download_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(download_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addLayout(buttons);

    connect(download_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

DialogDownloadPromptPresenter::DialogDownloadPromptPresenter(QWidget* parent) : parent_(parent) {}

DialogDownloadPromptPresenter::~DialogDownloadPromptPresenter() {
    dismiss();
}

void DialogDownloadPromptPresenter::present(const DownloadPrompt& prompt,
                                            std::function<void(bool download)> answer) {
    dismiss();
    auto* dialog = new DownloadPromptDialog(prompt, parent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = dialog;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [this, dialog, answer = std::move(answer)](int result) {
                         if (dialog_ == dialog) dialog_ = nullptr;
                         answer(result == QDialog::Accepted);
                     });
    dialog->open();
}

void DialogDownloadPromptPresenter::dismiss() {
    if (!dialog_) return;
    DownloadPromptDialog* dialog = dialog_;
    dialog_ = nullptr;
    // No answer for a prompt that is taken away.
    QObject::disconnect(dialog, &QDialog::finished, nullptr, nullptr);
    dialog->close();
}

}  // namespace tolvane
