#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <memory>

#include "app/settings/language_downloads.h"
#include "platform/foundation/liveness.h"
#include "platform/packages/language_pack_preparation.h"

namespace tolvane {

// Turns each pending request of a download tracker into the download prompt (and, on
// "Download", the pack's install) and reports each outcome back to the tracker. Requests are
// handed over sorted by code; the preparation shows one prompt at a time. A request that the
// tracker drops (a change of target, or a retry that replaced it) is withdrawn, so its prompt
// goes away; a late outcome of it is ignored by the tracker.
class DownloadRequestHost final : public QObject {
    Q_OBJECT

  public:
    DownloadRequestHost(LanguageDownloads& downloads,
                        std::shared_ptr<LanguagePackPreparation> preparation,
                        QObject* parent = nullptr);
    ~DownloadRequestHost() override;

    // The requests handed to the preparation and not yet answered (tests, diagnostics).
    size_t pendingCount() const { return tickets_.size(); }

  private:
    void scheduleSync();
    void sync();

    LanguageDownloads& downloads_;
    std::shared_ptr<LanguagePackPreparation> preparation_;
    Liveness liveness_;
    // Request id → the preparation's ticket, for the requests still in hand.
    std::map<uint64_t, LanguagePackPreparation::Ticket> tickets_;
    std::map<uint64_t, bool> handled_;  // every request id ever handed over
    bool syncScheduled_ = false;
};

}  // namespace tolvane
