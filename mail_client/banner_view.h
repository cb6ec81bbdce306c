#pragma once

#include <QFrame>

#include "platform/mailkit/decoded_message.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace tolvane::mail_client {

// The mail client's banner above a decoded message: the title, the extension's button when it
// gave a button title, and a close control when the banner is dismissable.
class BannerView : public QFrame {
    Q_OBJECT
  public:
    explicit BannerView(QWidget* parent = nullptr);

    // Shows `banner`, or hides the view when there is none.
    void present(const std::optional<mailkit::DecodedMessageBanner>& banner);

    QPushButton* actionButton() const { return button_; }

  signals:
    void primaryActionClicked();

  private:
    QLabel* title_;
    QPushButton* button_;
    QToolButton* close_;
};

}  // namespace tolvane::mail_client
