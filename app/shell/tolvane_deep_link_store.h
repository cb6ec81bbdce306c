#pragma once

#include <QObject>
#include <optional>
#include <string>

namespace tolvane {

// The last link handed to the application that no window has taken yet. It belongs to the
// process, so a link survives the closing of every window. Main thread only.
class TolvaneDeepLinkStore : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    const std::optional<std::string>& pendingURL() const { return pendingURL_; }
    // Every assignment is announced at once, also one that replaces a pending link.
    void setPendingURL(std::optional<std::string> url);

  signals:
    void pendingURLChanged();

  private:
    std::optional<std::string> pendingURL_;
};

}  // namespace tolvane
