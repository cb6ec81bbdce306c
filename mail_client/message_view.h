#pragma once

#include <QWidget>

#include "mail_client/mail_message.h"
#include "mail_client/message_decoding.h"

class QFrame;
class QLabel;
class QTimer;
class QToolButton;

namespace tolvane::mail_client {

class BannerView;
class ElidedLabel;
class MessageWebView;

// One message as the reader sees it: the header (sender, subject, date and the extension's icon),
// the extension's banner and the body, HTML or plain text, with a bar that offers the remote
// content the body left out.
class MessageView : public QWidget {
    Q_OBJECT
  public:
    explicit MessageView(QWidget* parent = nullptr);

    // The header of the message while the extension is still being asked; no banner, no body.
    // After another message began, the pane as it was stays a moment longer first, so that a
    // quick answer follows the message before without a blank body between them.
    void showPending(const MailMessage& arrived);
    // What the extension answered (or the message as it arrived). The icon shows when the answer
    // carried a context record.
    void present(const DecodeOutcome& outcome);
    void clear();
    // The next message shown is another one: its remote content is blocked again, and the pane
    // keeps showing the message before, header and body together, until the body of the next
    // one is drawn (for a second at most; then the next one's header over a blank body).
    void beginOtherMessage();
    // Whether the pane shows a picture of the message before (see beginOtherMessage), or, once
    // the reader has stepped on for a second, a blank body under the header of the message
    // selected.
    bool isCovered() const;

    BannerView* banner() const { return banner_; }
    QToolButton* extensionIcon() const { return extensionIcon_; }
    MessageWebView* body() const { return body_; }
    QFrame* remoteContentBar() const { return remoteContentBar_; }

  signals:
    void bannerActionClicked();
    void extensionIconClicked();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showHeader(const MailMessage& message);
    // Lays a picture of the pane as it is now over it, unless one lies there already.
    void coverWithPicture();
    // The pane as the window last showed it.
    QPixmap onScreen() const;
    void uncoverOnceDrawn();
    // The reader stepped on for a while: the header follows the list again, the body stays
    // blank until the page of the message it names is drawn.
    void coverOnlyTheBody();

    QLabel* subject_;
    ElidedLabel* from_;
    ElidedLabel* to_;
    ElidedLabel* date_;
    QToolButton* extensionIcon_;
    BannerView* banner_;
    QFrame* remoteContentBar_;
    MessageWebView* body_;
    QLabel* cover_;
    // The body's page count when the last message began: a page given later uncovers once drawn.
    quint64 coveredAt_ = 0;
    // The end of the moment the pane as it was stays while the extension is asked.
    QTimer* pendingHold_;
    // The end of the time the picture of the message before stays.
    QTimer* pictureHold_;
};

}  // namespace tolvane::mail_client
