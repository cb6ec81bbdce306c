#pragma once

#include <QWidget>

#include "mail_client/mail_message.h"
#include "mail_client/message_decoding.h"

class QFrame;
class QLabel;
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
    void showPending(const MailMessage& arrived);
    // What the extension answered (or the message as it arrived). The icon shows when the answer
    // carried a context record.
    void present(const DecodeOutcome& outcome);
    void clear();
    // The next message shown is another one: its remote content is blocked again, and the body
    // stays blank until its page is in.
    void beginOtherMessage();

    BannerView* banner() const { return banner_; }
    QToolButton* extensionIcon() const { return extensionIcon_; }
    MessageWebView* body() const { return body_; }
    QFrame* remoteContentBar() const { return remoteContentBar_; }

  signals:
    void bannerActionClicked();
    void extensionIconClicked();

  private:
    void showHeader(const MailMessage& message);

    QLabel* subject_;
    ElidedLabel* from_;
    ElidedLabel* to_;
    ElidedLabel* date_;
    QToolButton* extensionIcon_;
    BannerView* banner_;
    QFrame* remoteContentBar_;
    MessageWebView* body_;
};

}  // namespace tolvane::mail_client
