#pragma once

#include <QWidget>
#include <optional>

#include "mail_client/mail_message.h"
#include "platform/mailkit/decoded_message.h"

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace tolvane::mail_client {

class BannerView;
class ElidedLabel;
class MessageWebView;

// One message as the reader sees it: the header (sender, subject, date and the extension's icon),
// the extension's banner, the bar that offers the remote content the body left out, and the body.
// The pane keeps two, one over the other: the one the reader sees, and beneath it the one the
// next message is drawn into, so that they change places, header and body together, only once
// the engine has drawn the next body. Opaque, so nothing of the layer beneath shows through.
class MessageLayer : public QWidget {
    Q_OBJECT
  public:
    explicit MessageLayer(QWidget* parent = nullptr);

    // Shows `message` with `banner`, its extension icon when `extensionIcon`; its remote content
    // loads only when `remoteContentAllowed`. The body is blank until the engine has drawn the
    // page of this message: the body view may show the page before until then.
    void present(const MailMessage& message,
                 const std::optional<mailkit::DecodedMessageBanner>& banner, bool extensionIcon,
                 bool remoteContentAllowed);
    // No message: an empty header, no banner, a blank body.
    void clear();
    // The header of `message` (none: an empty header) over a blank body, without its banner and
    // icon: what the reader sees while the body of that message is yet to be drawn. The body
    // beneath keeps its page, under the blank, until the next present().
    void showOnlyHeader(const std::optional<MailMessage>& message);
    // Whether the body is hidden under a blank. The blank comes off only when the body holds, and
    // the engine has drawn, the page of the message the header names (the page present() or
    // clear() gave last); a page of another message, however late it paints, stays under it.
    // Nothing under the blank takes the focus, keys, the pointer, a selection or a copy.
    bool isBodyBlank() const;
    // The keyboard focus goes to the body, or to its blank while there is one.
    void takeFocus();

    ElidedLabel* subject() const { return subject_; }
    ElidedLabel* from() const { return from_; }
    ElidedLabel* date() const { return date_; }
    QToolButton* extensionIcon() const { return extensionIcon_; }
    BannerView* banner() const { return banner_; }
    QFrame* remoteContentBar() const { return remoteContentBar_; }
    MessageWebView* body() const { return body_; }

  signals:
    void bannerActionClicked();
    void extensionIconClicked();
    // The reader asked for the remote content of the message shown. The layer does not load it:
    // the page with its remote content is drawn elsewhere and replaces this one once drawn.
    void remoteContentAsked();
    // The body holds the page of the message the header names: drawn (the blank is off) when
    // `painted`, else held by the engine without a painted frame (the blank stays until it
    // paints, however late). Once per page.
    void bodyReady(bool painted);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showHeader(const std::optional<MailMessage>& message);
    // A page of the body is drawn (`painted`) or held unpainted.
    void onBodyPage(bool painted);
    void setBodyBlank(bool blank);

    ElidedLabel* subject_;
    ElidedLabel* from_;
    ElidedLabel* to_;
    ElidedLabel* date_;
    QToolButton* extensionIcon_;
    BannerView* banner_;
    QFrame* remoteContentBar_;
    QLabel* remoteNote_;
    MessageWebView* body_;
    QPushButton* loadRemote_;
    // Lies over the body while it may show a page of another message than the header names.
    QWidget* blank_;
    // The page of the body that holds the message the header names; 0: none (showOnlyHeader()).
    quint64 headerPage_ = 0;
};

}  // namespace tolvane::mail_client
