#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWebEngineView>

#include "mail_client/mail_message.h"

class QMessageBox;
class QQuickWindow;
class QTimer;
class QWebEngineLoadingInfo;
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

    // Remote content of the message shown, off until the reader asks; the choice holds for the
    // pages given next until setRemoteContentAllowed() (a different message).
    void loadRemoteContent();
    void setRemoteContentAllowed(bool allowed);
    bool remoteContentAllowed() const { return remoteContentAllowed_; }

    // The page given last is wanted no more for now (it lies under a blank until the next page):
    // the view stops asking whether it is drawn until something happens to it (its load ends, the
    // engine draws into the view). The view asks from the start of each load, ever less often
    // while nothing happens to the page, and not at all once it is drawn: a view at rest costs
    // nothing, and a page that paints late is told drawn when it does.
    void letPageRest();
    // How many pages have been given to the engine so far; each showMessage(), clear() and
    // loadRemoteContent() gives one.
    quint64 pagesGiven() const { return pageNumber_; }

    // The message whose body is shown (empty after clear()).
    const MailMessage& message() const { return message_; }
    // The page last given to the engine (the body's HTML, or the page made of its text).
    const QString& document() const { return document_; }

  signals:
    // The page blocked something it would have fetched from outside; once per page load.
    void remoteContentBlocked();
    // The engine has finished loading a page (or failed to).
    void documentLoaded(bool ok);
    // The engine holds the page given last, has handed a frame that painted it to the view's
    // surface, and the surface has drawn since: what the view shows is that page. Once per page.
    void pageDrawn();
    // The engine holds the page given last, its load has ended, and it has painted nothing of it
    // for a moment (an empty body paints nothing; a late one has not yet): the view may still show
    // an earlier page, so the page is best shown as a blank until pageDrawn(), which may yet come,
    // however late. At most once per page.
    void pageHeldUnpainted();
    // A clicked link that the desktop could not open, with the opener's reason; the view then
    // shows a message box (`linkProblem`) that says so.
    void linkNotOpened(const QString& url, const QString& problem);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    class Page;
    class PartServer;
    class RemoteBlocker;

    // Gives the engine a new page, the message's as it is now.
    void loadDocument();
    // A load started or ended, of the page given last or of one the view has left.
    void noteLoading(const QWebEngineLoadingInfo& info);
    // The page given last, when the engine loads nothing and never started it.
    void loadDroppedPage();
    // The address of the page given last: each page its own, so that the engine's report of a
    // finished load says which page it was.
    QUrl pageURL() const;
    // Something happened to the page given last (its load started or ended, the engine drew into
    // the view): it is asked at once, and then briskly a while, whether it is drawn.
    void startAsking();
    void stopAsking();
    // Asks the engine, in the application's own script world, whether it has drawn the page
    // given last.
    void askWhetherDrawn();
    // Not drawn yet: the next question, ever later while nothing happens.
    void askLater();
    // Follows the drawing of the view's surface, where the engine's frames are shown.
    void watchSurface();
    // The surface drew: after the engine said the page painted (`afterPainted`), or a frame that
    // may be of a late paint.
    void noteSurfaceDrawn(bool afterPainted);
    void noteHeldUnpainted();
    // The engine has drawn the page given last; the view's surface is yet to draw its frame.
    void awaitSurfaceFrame();
    void noteDrawn();
    // A remote request of `page` was blocked; only the page given last reports it.
    void noteBlockedRemoteLater(const QUrl& page);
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
    bool drawn_ = false;
    bool heldReported_ = false;
    // When the engine first said it holds the page given last without a painted frame of it.
    QElapsedTimer unpaintedSince_;
    // Whether the load of the page given last has ended.
    bool loadEnded_ = false;
    // Whether the view asks whether the page given last is drawn; since when at the brisk pace,
    // and how long it waited before the last question.
    bool asking_ = false;
    QElapsedTimer briskSince_;
    int askWaitMs_ = 0;
    // The next question whether the page is drawn.
    QTimer* drawnPoll_;
    // The question asked afresh when the engine gave no answer.
    QTimer* drawnAskAgain_;
    // The most the view waits for its surface to draw after the page's frame reached it.
    QTimer* swapWait_;
    QPointer<QQuickWindow> watchedFrames_;
    // Whether the engine has said it started loading the page given last.
    bool givenStarted_ = false;
    bool remoteContentAllowed_ = false;
    bool blockedReported_ = false;
    QPointer<QMessageBox> linkProblem_;
};

}  // namespace tolvane::mail_client
