#include "platform/packages/download_prompt_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tolvane {

namespace {

// Room beside the title in a window manager's title bar: its buttons and margins. Window managers
// cut a title that does not fit, so the dialog is never narrower than its title needs.
constexpr int titleBarAllowance = 160;
constexpr int smallestWidth = 380;

}  // namespace

DownloadPromptDialog::DownloadPromptDialog(const DownloadPrompt& prompt, QWidget* parent)
    : QDialog(parent),
      title_(new QLabel(QString::fromStdString(prompt.title()), this)),
      message_(new QLabel(QString::fromStdString(prompt.message()), this)),
      download_(new QPushButton(QStringLiteral("Download"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("downloadPrompt"));
    setWindowTitle(QString::fromStdString(prompt.title()));
    // The title stands in the dialog too, where nothing can cut it.
    title_->setObjectName(QStringLiteral("downloadPromptTitle"));
    title_->setTextFormat(Qt::PlainText);
    QFont heading = title_->font();
    heading.setBold(true);
    title_->setFont(heading);
    const QFontMetrics titleBar(QApplication::font("QMdiSubWindowTitleBar"));
    setMinimumWidth(
        std::max({smallestWidth, titleBar.horizontalAdvance(windowTitle()) + titleBarAllowance,
                  QFontMetrics(heading).horizontalAdvance(windowTitle()) + titleBarAllowance}));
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
    layout->addWidget(title_);
    layout->addWidget(message_);
    layout->addLayout(buttons);

    connect(download_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

DialogDownloadPromptPresenter::DialogDownloadPromptPresenter(QWidget* parent) : parent_(parent) {}

QWidget* DialogDownloadPromptPresenter::askingWindow() {
    // The window the user acted in; else the first main window on show.
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window->isVisible() && (type == Qt::Window || type == Qt::Dialog)) return window;
    }
    return nullptr;
}

DialogDownloadPromptPresenter::~DialogDownloadPromptPresenter() {
    dismiss();
}

void DialogDownloadPromptPresenter::present(const DownloadPrompt& prompt,
                                            std::function<void(bool download)> answer) {
    dismiss();
    auto* dialog = new DownloadPromptDialog(prompt, parent_ ? parent_.data() : askingWindow());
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
