/*
 * Stores the new link before signalling, so slots read the current value.
 */
#include "app/shell/tolvane_deep_link_store.h"

namespace tolvane {

void TolvaneDeepLinkStore::setPendingURL(std::optional<std::string> url) {
    pendingURL_ = std::move(url);
    emit pendingURLChanged();
}

}  // namespace tolvane
