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

#include "mail_client/message_decoding.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace tolvane::mail_client {

class ExtensionController;
class ExtensionPopover;
class MessageView;
class SettingsDialog;

// The mail client's window, titled "Mail": the message list on the left, the selected message on
// the right. Every message shown is handed to the active extension first, on a worker thread;
// until it answers the message shows only its header.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(ExtensionController* extensions, QString mailbox, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Lists the mailbox's messages again.
    void reloadMailbox();
    // Adds the files at the top of the list and shows the first; unreadable files are left out.
    // Returns how many were added.
    int openFiles(const QStringList& files);
    // Brings the window to the front.
    void bringToFront();

    QTreeWidget* messageList() const { return list_; }
    MessageView* messageView() const { return view_; }
    SettingsDialog* openSettings();

  signals:
    // A message (or the empty view) is on screen with the extension's answer, if any.
    void messagePresented();

  private:
    struct Shown {
        QString path;
        QByteArray arrived;
        std::optional<mailkit::Data> context;
        uint64_t generation = 0;
    };

    void addMessageItem(const QString& path, const QByteArray& bytes, int position);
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
    std::optional<Shown> shown_;
    uint64_t nextGeneration_ = 1;
    std::vector<std::function<void(bool)>> pendingReloads_;
};

}  // namespace tolvane::mail_client
