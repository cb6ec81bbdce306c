#include "app/setup/download_request_host.h"

#include <set>
#include <utility>

#include "platform/foundation/main_queue.h"

namespace tolvane {

DownloadRequestHost::DownloadRequestHost(LanguageDownloads& downloads,
                                         std::shared_ptr<LanguagePackPreparation> preparation,
                                         QObject* parent)
    : QObject(parent), downloads_(downloads), preparation_(std::move(preparation)) {
    connect(&downloads_, &LanguageDownloads::changed, this, &DownloadRequestHost::scheduleSync);
    sync();
}

DownloadRequestHost::~DownloadRequestHost() {
    // Withdrawn while the link to the tracker still holds, so each prompt's cancellation reaches
    // it and the language goes back to not downloaded: the host goes with onboarding's view,
    // while the tracker and the shared preparation live on.
    const auto tickets = std::exchange(tickets_, {});
    for (const auto& [id, ticket] : tickets) preparation_->cancel(ticket);
    liveness_.end();
}

void DownloadRequestHost::scheduleSync() {
    // Coalesced on the main queue, so the requests of one call are handed over in code order.
    if (syncScheduled_) return;
    syncScheduled_ = true;
    MainQueue::queue()->async(liveness_.guard([this] {
        syncScheduled_ = false;
        sync();
    }));
}

void DownloadRequestHost::sync() {
    // `requests` is keyed by code, so this is the order by code.
    std::set<uint64_t> live;
    for (const auto& [code, request] : downloads_.requests()) {
        live.insert(request.id);
        if (handled_.count(request.id)) continue;
        handled_[request.id] = true;
        const LanguageDownloads::Request copy = request;
        const auto ticket = preparation_->prepareTranslation(
            request.source, request.target,
            liveness_.guard([this, copy](std::optional<LanguagePackError> error) {
                tickets_.erase(copy.id);
                downloads_.requestReturned(copy, error);
            }),
            liveness_.guard([this, copy](std::optional<LanguagePackError> error) {
                downloads_.installEnded(copy, error);
            }));
        // The completion never runs before prepareTranslation() returns.
        tickets_[request.id] = ticket;
    }
    for (auto it = tickets_.begin(); it != tickets_.end();) {
        if (live.count(it->first)) {
            ++it;
            continue;
        }
        const auto ticket = it->second;
        it = tickets_.erase(it);
        preparation_->cancel(ticket);
    }
}

}  // namespace tolvane
