#include "mail_client/main_window.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLocale>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "mail_client/banner_view.h"
#include "mail_client/extension_controller.h"
#include "mail_client/extension_host.h"
#include "mail_client/extension_popover.h"
#include "mail_client/mail_message.h"
#include "mail_client/mailbox.h"
#include "mail_client/message_view.h"
#include "mail_client/settings_dialog.h"

namespace tolvane::mail_client {
namespace {

constexpr int kInitialWidth = 1100;
constexpr int kInitialHeight = 700;
constexpr int kPathRole = Qt::UserRole;
constexpr int kDateRole = Qt::UserRole + 1;

class MessageItem : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The date column sorts by time, not by its text.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == 2)
            return data(2, kDateRole).toDateTime() < other.data(2, kDateRole).toDateTime();
        return QTreeWidgetItem::operator<(other);
    }
};

}  // namespace

MainWindow::MainWindow(ExtensionController* extensions, QString mailbox, QWidget* parent)
    : QMainWindow(parent),
      extensions_(extensions),
      mailbox_(std::move(mailbox)),
      list_(new QTreeWidget(this)),
      view_(new MessageView(this)) {
    setObjectName(QStringLiteral("mailWindow"));
    setWindowTitle(tr("Mail"));

    QMenu* mailMenu = menuBar()->addMenu(tr("Mail"));
    mailMenu->setObjectName(QStringLiteral("mailMenu"));
    QAction* settings = mailMenu->addAction(tr("Settings…"));
    settings->setObjectName(QStringLiteral("settingsAction"));
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    connect(settings, &QAction::triggered, this, [this] { openSettings(); });
    mailMenu->addSeparator();
    QAction* quit = mailMenu->addAction(tr("Quit Mail"));
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);

    list_->setObjectName(QStringLiteral("messageList"));
    list_->setHeaderLabels({tr("From"), tr("Subject"), tr("Date")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSortingEnabled(true);
    list_->sortByColumn(2, Qt::DescendingOrder);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_->header()->resizeSection(0, 140);
    list_->header()->resizeSection(2, 125);
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { showSelected(); });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(list_);
    splitter->addWidget(view_);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    // The first split follows the stretch factors, not what the panes happen to hold at the start;
    // after that it stays where the reader puts it.
    splitter->setSizes({2 * kInitialWidth / 5, 3 * kInitialWidth / 5});
    setCentralWidget(splitter);
    resize(kInitialWidth, kInitialHeight);

    connect(view_, &MessageView::bannerActionClicked, this, &MainWindow::onBannerAction);
    connect(view_, &MessageView::extensionIconClicked, this, &MainWindow::onExtensionIcon);
    connect(extensions_, &ExtensionController::enabledExtensionsChanged, this,
            [this] { decodeShown(); });
    extensions_->setReloadHandler(
        [this](std::function<void(bool)> finished) { onReloadRequested(std::move(finished)); });

    reloadMailbox();
}

MainWindow::~MainWindow() {
    extensions_->setReloadHandler(nullptr);
    finishReloads(false);
}

void MainWindow::addMessageItem(const QString& path, const QByteArray& bytes, int position) {
    const MailMessage message = MailMessage::parse(bytes);
    auto* item = new MessageItem;
    item->setText(0, message.from);
    item->setText(1, message.subject.isEmpty() ? tr("(No Subject)") : message.subject);
    item->setText(2, message.date.isValid()
                         ? QLocale().toString(message.date.toLocalTime(), QLocale::NarrowFormat)
                         : message.dateText);
    item->setData(0, kPathRole, path);
    item->setData(2, kDateRole, message.date);
    item->setToolTip(1, item->text(1));
    if (position < 0) {
        list_->addTopLevelItem(item);
    } else {
        list_->insertTopLevelItem(position, item);
    }
}

void MainWindow::reloadMailbox() {
    list_->clear();
    if (mailbox_.isEmpty()) return;
    for (const QString& file : Mailbox::messageFiles(mailbox_)) {
        if (auto bytes = Mailbox::readMessage(file)) addMessageItem(file, *bytes, -1);
    }
    list_->sortItems(list_->sortColumn(), list_->header()->sortIndicatorOrder());
}

int MainWindow::openFiles(const QStringList& files) {
    QTreeWidgetItem* first = nullptr;
    int added = 0;
    list_->setSortingEnabled(false);
    for (const QString& file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        auto bytes = Mailbox::readMessage(path);
        if (!bytes) continue;
        addMessageItem(path, *bytes, added);
        if (!first) first = list_->topLevelItem(0);
        ++added;
    }
    if (first) list_->setCurrentItem(first);
    return added;
}

void MainWindow::bringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

SettingsDialog* MainWindow::openSettings() {
    if (!settings_) {
        settings_ = new SettingsDialog(extensions_, this);
        settings_->setAttribute(Qt::WA_DeleteOnClose);
    }
    settings_->show();
    settings_->raise();
    return settings_;
}

void MainWindow::showSelected() {
    QTreeWidgetItem* item = list_->currentItem();
    if (!item) {
        shown_.reset();
        view_->clear();
        finishReloads();
        emit messagePresented();
        return;
    }
    const QString path = item->data(0, kPathRole).toString();
    auto bytes = Mailbox::readMessage(path);
    if (!shown_ || shown_->path != path) view_->beginOtherMessage();
    shown_ = Shown{path, bytes.value_or(QByteArray()), std::nullopt, 0};
    decodeShown();
}

void MainWindow::decodeShown() {
    if (!shown_) {
        finishReloads();
        return;
    }
    const uint64_t generation = nextGeneration_++;
    shown_->generation = generation;
    shown_->context.reset();
    std::shared_ptr<ExtensionHost> host = extensions_->activeHost();
    if (!host) {
        DecodeOutcome arrived;
        arrived.shownBytes = shown_->arrived;
        applyOutcome(generation, arrived);
        return;
    }
    view_->showPending(MailMessage::parse(shown_->arrived));
    MessageDecoding::decodeAsync(
        std::move(host), shown_->arrived, this,
        [this, generation](DecodeOutcome outcome) { applyOutcome(generation, outcome); });
}

void MainWindow::applyOutcome(uint64_t generation, const DecodeOutcome& outcome) {
    // A later decode of the shown message (or another message) replaced this one.
    if (!shown_ || shown_->generation != generation) return;
    shown_->context = outcome.context;
    view_->present(outcome);
    // An open popover about this message tells what the message shows now, not what it foresaw.
    if (popover_ && popoverPath_ == shown_->path && outcome.context) {
        if (mailkit::ExtensionViewController* controller = popover_->controller())
            controller->messageReloaded(*outcome.context);
    }
    finishReloads();
    emit messagePresented();
}

void MainWindow::finishReloads(bool reloaded) {
    std::vector<std::function<void(bool)>> finished;
    finished.swap(pendingReloads_);
    for (auto& done : finished) done(reloaded);
}

void MainWindow::onReloadRequested(std::function<void(bool)> finished) {
    pendingReloads_.push_back(std::move(finished));
    decodeShown();
}

void MainWindow::onBannerAction() {
    if (!shown_ || !shown_->context) return;
    std::shared_ptr<ExtensionHost> host = extensions_->activeHost();
    auto handler = host ? host->handler() : nullptr;
    if (!handler) return;
    QPointer<MainWindow> self(this);
    QPointer<QWidget> anchor(view_->banner()->actionButton());
    const QString path = shown_->path;
    // The extension may answer on any thread and at any time; the view is made and shown (or
    // destroyed, when the window is gone) on the user-interface thread.
    auto completion = [self, anchor, host,
                       path](std::unique_ptr<mailkit::ExtensionViewController> view) {
        auto shared =
            std::make_shared<std::unique_ptr<mailkit::ExtensionViewController>>(std::move(view));
        QMetaObject::invokeMethod(
            qApp,
            [self, anchor, shared, path]() {
                if (self && *shared) {
                    self->keepPopover(ExtensionPopover::show(std::move(*shared),
                                                             anchor ? anchor.data() : self.data()),
                                      path);
                }
                shared->reset();
            },
            Qt::QueuedConnection);
    };
    try {
        handler->primaryActionClickedForMessageContext(*shown_->context, completion);
    } catch (...) {
    }
}

void MainWindow::onExtensionIcon() {
    if (!shown_ || !shown_->context) return;
    std::shared_ptr<ExtensionHost> host = extensions_->activeHost();
    auto handler = host ? host->handler() : nullptr;
    if (!handler) return;
    std::unique_ptr<mailkit::ExtensionViewController> view;
    try {
        view = handler->extensionViewControllerForMessageContext(*shown_->context);
    } catch (...) {
        return;
    }
    keepPopover(ExtensionPopover::show(std::move(view), view_->extensionIcon()), shown_->path);
}

void MainWindow::keepPopover(ExtensionPopover* popover, const QString& path) {
    popover_ = popover;
    popoverPath_ = path;
}

}  // namespace tolvane::mail_client
