#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "mail_client/mailbox_reading.h"
#include "mail_client/message_decoding.h"
#include "platform/foundation/cancellation.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace tolvane::mail_client {

class ExtensionController;
class ExtensionPopover;
class MessageView;
class SettingsDialog;

// The mail client's window, titled "Mail": the message list on the left, the selected message on
// the right. Every message shown is handed to the active extension first, on a worker thread;
// until it answers the pane keeps the message before a moment, then shows only the new header.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(ExtensionController* extensions, QString mailbox, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Lists the mailbox's messages again. The list fills as the mailbox is read, off the
    // user-interface thread; the window works meanwhile.
    void reloadMailbox();
    // True from the start of a reading until the last message read is listed.
    bool isReadingMailbox() const { return readingMailbox_; }
    // Adds the files at the top of the list and shows the first; unreadable files are left out.
    // Returns how many were added.
    int openFiles(const QStringList& files);
    // Brings the window to the front.
    void bringToFront();

    QTreeWidget* messageList() const { return list_; }
    MessageView* messageView() const { return view_; }
    SettingsDialog* openSettings();

  signals:
    // A message (or the empty view) is on screen, header and body, with the extension's answer,
    // if any.
    void messagePresented();
    // Every readable message of the mailbox is listed.
    void mailboxRead();

  private:
    struct Shown {
        QString path;
        QByteArray arrived;
        std::optional<mailkit::Data> context;
        uint64_t generation = 0;
    };

    void addMailboxEntries(const QList<MailboxEntry>& entries);
    void showSelected();
    void decodeShown();
    void applyOutcome(uint64_t generation, const DecodeOutcome& outcome);
    void finishReloads(bool reloaded = true);
    void onReloadRequested(std::function<void(bool)> finished);
    void onBannerAction();
    void onExtensionIcon();
    // Remembers the open popover of the extension and the message it is about.
    void keepPopover(ExtensionPopover* popover, const QString& path);

    ExtensionController* extensions_;
    QString mailbox_;
    QTreeWidget* list_;
    MessageView* view_;
    QPointer<SettingsDialog> settings_;
    // The extension's popover and the message it was opened for: told when that message's
    // decode ends, so that it shows what the message shows.
    QPointer<ExtensionPopover> popover_;
    QString popoverPath_;
    CancellationToken reading_;
    bool readingMailbox_ = false;
    // How many files opened on their own stand at the top of the list, above the mailbox.
    int openedCount_ = 0;
    std::optional<Shown> shown_;
    uint64_t nextGeneration_ = 1;
    std::vector<std::function<void(bool)>> pendingReloads_;
};

}  // namespace tolvane::mail_client
