#pragma once

#include <QPointer>
#include <QString>
#include <QWebEngineView>

#include "mail_client/mail_message.h"

class QMessageBox;
class QWebEngineProfile;

namespace tolvane {
class Workspace;
}

namespace tolvane::mail_client {

// A message body drawn by the browser engine as a browser would, and as a mail client must: in a
// profile that keeps nothing on disk, with the page's JavaScript off, nothing fetched from
// outside the message unless the reader asks for it (so opening a message tells no sender that it
// was read), the message's own parts served for its cid: references, and clicked web and mail
// links handed to the desktop, never opened inside the view.
class MessageWebView : public QWebEngineView {
    Q_OBJECT
  public:
    // `workspace` opens the clicked links (null: the desktop's).
    explicit MessageWebView(Workspace* workspace = nullptr, QWidget* parent = nullptr);
    ~MessageWebView() override;

    // Shows the body of `message`: its HTML, or its plain text escaped and wrapped.
    void showMessage(const MailMessage& message);
    void clear();

    // Remote content of the message shown, off until the reader asks; the choice holds for
    // the message until forgetRemoteContentChoice() (a different message).
    void loadRemoteContent();
    void forgetRemoteContentChoice();
    bool remoteContentAllowed() const { return remoteContentAllowed_; }

    // Covers what the page shows until a document given from now on has loaded: the page of
    // another message never stands under this one's header while the engine is still busy.
    void hideUntilNextDocument();
    // Whether the page is covered (see hideUntilNextDocument).
    bool isCovered() const;

    // The message whose body is shown (empty after clear()).
    const MailMessage& message() const { return message_; }
    // The page last given to the engine (the body's HTML, or the page made of its text).
    const QString& document() const { return document_; }

  signals:
    // The page blocked something it would have fetched from outside; once per page load.
    void remoteContentBlocked();
    // The engine has drawn the page given last (or failed to).
    void documentLoaded(bool ok);
    // A clicked link that the desktop could not open, with the opener's reason; the view then
    // shows a message box (`linkProblem`) that says so.
    void linkNotOpened(const QString& url, const QString& problem);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Page;
    class PartServer;
    class RemoteBlocker;

    void loadDocument();
    // The address of the page given last: each page its own, so that the engine's report of a
    // finished load says which page it was.
    QUrl pageURL() const;
    // The engine has taken in page `page` and read it to its end.
    void noteShown(quint64 page);
    void awaitFrame();
    void uncover();
    // A remote request of `page` was blocked; only the page given last reports it.
    void noteBlockedRemote(const QUrl& page);
    void openOutside(const QUrl& url);
    void showLinkProblem(const QString& url, const QString& problem);

    Workspace* workspace_;
    QWebEngineProfile* profile_;
    PartServer* parts_;
    RemoteBlocker* blocker_;
    Page* page_;
    MailMessage message_;
    QString document_;
    quint64 pageNumber_ = 0;
    // The first page that may show once the cover is up.
    quint64 coveredBefore_ = 0;
    QWidget* cover_;
    // The page given last is in; the cover goes a moment later.
    bool awaitingFrame_ = false;
    bool remoteContentAllowed_ = false;
    bool blockedReported_ = false;
    QPointer<QMessageBox> linkProblem_;
};

}  // namespace tolvane::mail_client
