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
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <limits>
#include <memory>

#include "mail_client/banner_view.h"
#include "mail_client/extension_controller.h"
#include "mail_client/extension_host.h"
#include "mail_client/extension_popover.h"
#include "mail_client/mail_message.h"
#include "mail_client/mailbox.h"
#include "mail_client/message_view.h"
#include "mail_client/settings_dialog.h"
#include "mail_client/shown_date.h"
#include "mail_client/shown_header.h"

namespace tolvane::mail_client {
namespace {

constexpr int kInitialWidth = 1100;
constexpr int kInitialHeight = 700;
constexpr int kPathRole = Qt::UserRole;
constexpr int kDateColumn = 2;
constexpr QLocale::FormatType kListDateFormat = QLocale::NarrowFormat;

class MessageItem : public QTreeWidgetItem {
  public:
    explicit MessageItem(const MailboxEntry& entry) {
        const MailMessage& header = entry.header;
        // Bounded: the list draws, measures and shortens every text it is given on each paint.
        setText(0, shownHeaderLine(header.from));
        const QString subject =
            header.subject.isEmpty() ? MainWindow::tr("(No Subject)") : header.subject;
        setText(1, shownHeaderLine(subject));
        // Plain, as it always was; a subject longer than a row shows is bounded in the tooltip too.
        setToolTip(1, isCutForShowing(subject) ? headerToolTip(subject) : subject);
        if (header.date.isValid()) {
            setText(kDateColumn, shownDate(header.date, kListDateFormat));
        } else {
            // Shown as written, shortened to the column, and whole in the tooltip.
            setText(kDateColumn, shownHeaderLine(header.dateText));
            if (!header.dateText.isEmpty()) setToolTip(kDateColumn, headerToolTip(header.dateText));
        }
        setData(0, kPathRole, entry.path);
        // A message whose date cannot be read goes where its file's time puts it.
        const QDateTime& time = header.date.isValid() ? header.date : entry.modified;
        time_ = time.isValid() ? time.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    }

    bool operator<(const QTreeWidgetItem& other) const override {
        return lessThan(static_cast<const MessageItem&>(other),
                        treeWidget() ? treeWidget()->sortColumn() : 0);
    }
    // The date column sorts by time, not by its text.
    bool lessThan(const MessageItem& other, int column) const {
        if (column == kDateColumn) return time_ < other.time_;
        return text(column) < other.text(column);
    }

  private:
    qint64 time_ = 0;
};

// The date column's width: the widest date the list writes and the margins the view keeps around
// an item's text, so that no readable date is ever cut.
int wholeListDateWidth(const QTreeWidget* list) {
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return widestShownDateWidth(list->fontMetrics(), kListDateFormat) + 2 * margin;
}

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
    list_->header()->resizeSection(kDateColumn, wholeListDateWidth(list_));
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { showSelected(); });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(list_);
    splitter->addWidget(view_);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    // The divider stops at the pane's minimum width: a collapsed pane would hide the message
    // until dragged back.
    splitter->setCollapsible(1, false);
    // The first split follows the stretch factors, not what the panes happen to hold at the start;
    // after that it stays where the reader puts it.
    splitter->setSizes({2 * kInitialWidth / 5, 3 * kInitialWidth / 5});
    setCentralWidget(splitter);
    resize(kInitialWidth, kInitialHeight);

    connect(view_, &MessageView::messageShown, this, &MainWindow::messagePresented);
    connect(view_, &MessageView::bannerActionClicked, this, &MainWindow::onBannerAction);
    connect(view_, &MessageView::extensionIconClicked, this, &MainWindow::onExtensionIcon);
    connect(extensions_, &ExtensionController::enabledExtensionsChanged, this,
            [this] { decodeShown(); });
    extensions_->setReloadHandler(
        [this](std::function<void(bool)> finished) { onReloadRequested(std::move(finished)); });

    reloadMailbox();
}

MainWindow::~MainWindow() {
    reading_.cancel();
    extensions_->setReloadHandler(nullptr);
    finishReloads(false);
}

void MainWindow::reloadMailbox() {
    reading_.cancel();
    list_->clear();
    openedCount_ = 0;
    readingMailbox_ = !mailbox_.isEmpty();
    if (!readingMailbox_) return;
    reading_ = MailboxReading::read(
        mailbox_, this, [this](const QList<MailboxEntry>& entries) { addMailboxEntries(entries); },
        [this] {
            readingMailbox_ = false;
            emit mailboxRead();
        });
}

void MainWindow::addMailboxEntries(const QList<MailboxEntry>& entries) {
    QList<QTreeWidgetItem*> items;
    items.reserve(entries.size());
    for (const MailboxEntry& entry : entries) items.append(new MessageItem(entry));
    // The list sorts them in; the current message stays current wherever it moves.
    if (list_->isSortingEnabled()) {
        list_->addTopLevelItems(items);
        return;
    }
    // Files opened on their own stay on top; the mailbox's messages go below them in the list's
    // order.
    const int column = list_->sortColumn();
    const bool descending = list_->header()->sortIndicatorOrder() == Qt::DescendingOrder;
    for (QTreeWidgetItem* added : items) {
        const auto* item = static_cast<const MessageItem*>(added);
        int low = openedCount_;
        int high = list_->topLevelItemCount();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            const auto* there = static_cast<const MessageItem*>(list_->topLevelItem(middle));
            const bool before =
                descending ? there->lessThan(*item, column) : item->lessThan(*there, column);
            if (before) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        list_->insertTopLevelItem(low, added);
    }
}

int MainWindow::openFiles(const QStringList& files) {
    QTreeWidgetItem* first = nullptr;
    int added = 0;
    list_->setSortingEnabled(false);
    for (const QString& file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        const std::optional<MailboxEntry> entry = readMailboxEntry(path);
        if (!entry) continue;
        list_->insertTopLevelItem(added, new MessageItem(*entry));
        if (!first) first = list_->topLevelItem(0);
        ++added;
    }
    openedCount_ += added;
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
