#pragma once

#include <QWidget>
#include <optional>

#include "mail_client/mail_message.h"
#include "mail_client/message_decoding.h"

class QFrame;
class QStackedLayout;
class QTimer;
class QToolButton;

namespace tolvane::mail_client {

class BannerView;
class MessageLayer;
class MessageWebView;

// The message pane: the message selected as the reader sees it, header, banner and body. It holds
// two layers of a message, one over the other (`MessageLayer`): the reader sees the top one while
// the next message is drawn into the one beneath, and the two change places, header and body
// together, once the engine has drawn the next body. So the pane never shows one message's header
// over another's body, never reads the screen, and shows no blank body between two messages that
// the engine draws in time.
class MessageView : public QWidget {
    Q_OBJECT
  public:
    explicit MessageView(QWidget* parent = nullptr);

    // The extension is being asked about `arrived`. The pane as it is stays a moment longer, so
    // that a quick answer follows the message before without a blank body between them; then
    // the header of `arrived` shows over a blank body until its answer is drawn.
    void showPending(const MailMessage& arrived);
    // What the extension answered (or the message as it arrived), shown once its body is drawn.
    // The icon shows when the answer carried a context record.
    void present(const DecodeOutcome& outcome);
    // No message: an empty pane, once the engine has drawn its blank body.
    void clear();
    // The next message shown is another one: its remote content is blocked again. The pane keeps
    // showing the message before until the body of the next one is drawn, for a second at most;
    // then the header of the message selected over a blank body.
    void beginOtherMessage();
    // Whether the pane does not show yet the message given last, header and body: it still shows
    // the message before, or the header of the message selected over a blank body.
    bool isWaitingForBody() const { return waiting_; }

    // The layer the reader sees, and what it shows.
    MessageLayer* shownLayer() const { return front_; }
    BannerView* banner() const;
    QToolButton* extensionIcon() const;
    MessageWebView* body() const;
    QFrame* remoteContentBar() const;

  signals:
    // The message given last is on screen, header and body together.
    void messageShown();
    void bannerActionClicked();
    void extensionIconClicked();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow(MessageLayer* layer);
    // The layer beneath, made on its first need or once the pane has been drawn.
    MessageLayer* backLayer();
    // The page of the back layer the pane waits for (0: none), and whether it is the message on
    // top drawn again with its remote content.
    void awaitPage(quint64 page, bool redraw = false);
    // The pane waits from now for the body of the message selected, unless it waits already.
    void startWaiting();
    // The body of `layer` holds the page of the message its header names, drawn when `painted`.
    void onBodyReady(MessageLayer* layer, bool painted);
    // The layer beneath, which holds the message selected, comes on top, header and body together.
    void showBackLayer();
    // The reader asked for the remote content of the message on top (`layer`): it holds for the
    // message selected, also when a decode of it is on its way, and never for one the pane is
    // leaving.
    void onRemoteContentAsked(MessageLayer* layer);
    // The message presented last is drawn again beneath with its remote content, and replaces the
    // one on top once drawn.
    void drawWithRemoteContent();
    // The reader waited too long: the header of the message selected, over a blank body.
    void showOnlyHeader();

    QStackedLayout* layers_;
    MessageLayer* front_;
    MessageLayer* back_ = nullptr;
    bool backLayerComing_ = false;
    // The message selected, as far as it is known: its header, or none (no message).
    std::optional<MailMessage> selected_;
    // The page of the back layer that holds the message selected; 0: none given yet.
    quint64 awaitedPage_ = 0;
    // What was presented last: drawn again with its remote content when the reader asks.
    std::optional<DecodeOutcome> presented_;
    bool waiting_ = false;
    // The layer on top shows a message the reader has left (another one is selected) until the
    // layers change places.
    bool leaving_ = false;
    // Remote content of the message selected, once the reader asked for it.
    bool remoteContentAllowed_ = false;
    // The page awaited beneath is the message on top drawn again with its remote content.
    bool awaitingRedraw_ = false;
    // The end of the moment the pane as it is stays while the extension is asked.
    QTimer* pendingHold_;
    // The end of the time the message before stays while the next one is drawn.
    QTimer* drawHold_;
    // The end of the time the message on screen stays while the page drawing it again with its
    // remote content has loaded but painted nothing.
    QTimer* redrawHold_;
};

}  // namespace tolvane::mail_client
