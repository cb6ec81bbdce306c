#pragma once

#include <QTextBrowser>

namespace tolvane::mail_client {

// A message body viewer that never fetches anything: remote and local references (images, style
// sheets) load as nothing (an image as a transparent pixel), so opening a message tells no sender
// that it was read. Only data: URLs, which carry their bytes inside the message, are shown. Links
// are not followed.
class SafeTextBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    explicit SafeTextBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
};

}  // namespace tolvane::mail_client
