/*
 * Requests wait in a queue and move one at a time into a current slot, where each is prompted for
 * and its install started. When the start is reported, or the user declines, the slot is freed and
 * the next request is scheduled through the event loop. The prompt's answer and the start report
 * carry their request's ticket and are ignored unless that request is still current and in the
 * matching stage.
 */
#include "platform/packages/language_pack_preparation.h"

#include <QMetaObject>
#include <algorithm>

#include "platform/foundation/locale.h"
#include "platform/foundation/required.h"
#include "platform/packages/language_packs.h"
#include "platform/translation/translation_service.h"

namespace tolvane {

namespace {

// A code without a localized name is shown as it stands, so the prompt still names both languages.
std::string displayName(const std::string& code) {
    return Locale::localizedName(code).value_or(code);
}

LanguagePackError cancelledError() {
    return {LanguagePackError::Code::cancelled, "The download was cancelled."};
}

}  // namespace

// The context object belongs to the thread that builds the preparation, so queued starts run on
// that thread's event loop.
LanguagePackPreparation::LanguagePackPreparation(std::shared_ptr<DownloadPromptPresenter> presenter,
                                                 std::shared_ptr<PackageInstaller> installer,
                                                 std::shared_ptr<TranslationService> service)
    : presenter_(std::move(presenter)),
      installer_(std::move(installer)),
      service_(required(std::move(service), "LanguagePackPreparation service")),
      context_(std::make_unique<QObject>()) {}

// Liveness ends before the presenter is called, so that an answer arriving during the dismissal
// does not reach an object being destroyed. Requests still held get no completion.
LanguagePackPreparation::~LanguagePackPreparation() {
    liveness_.end();
    if (stage_ == Stage::prompting) presenter_->dismiss();
}

LanguagePackPreparation::Ticket LanguagePackPreparation::prepareTranslation(
    const std::string& source, const std::string& target, Completion completion, Completion ended) {
    Request request{nextTicket_++, source, target, {}, std::move(completion), std::move(ended)};
    const Ticket ticket = request.ticket;
    waiting_.push_back(std::move(request));
    scheduleNext();
    return ticket;
}

void LanguagePackPreparation::cancel(Ticket ticket) {
    auto waiting = std::find_if(waiting_.begin(), waiting_.end(), [ticket](const Request& request) {
        return request.ticket == ticket;
    });
    if (waiting != waiting_.end()) {
        // The completion is moved out because erasing destroys the request, and it is called last,
        // so it may itself add or cancel requests.
        Completion completion = std::move(waiting->completion);
        waiting_.erase(waiting);
        if (completion) completion(cancelledError());
        return;
    }
    if (!current_ || current_->ticket != ticket) return;
    if (stage_ == Stage::prompting) {
        // A dismissed prompt gives no answer, so the request has to be finished here or its slot
        // would stay taken.
        presenter_->dismiss();
        finishCurrent(cancelledError());
        return;
    }
    // The user already confirmed this install: it goes on, unreported. Its slot stays taken until
    // the install has started, so the next prompt does not meet the authorization dialog.
    Completion completion = std::move(current_->completion);
    // A moved-from std::function has an unspecified state; clearing it makes finishCurrent() skip
    // the report when the install starts.
    current_->completion = nullptr;
    if (completion) completion(cancelledError());
}

size_t LanguagePackPreparation::pendingCount() const {
    return waiting_.size() + (current_ ? 1 : 0);
}

void LanguagePackPreparation::scheduleNext() {
    // Three requests made in a row queue one start, not three. While the slot is taken nothing is
    // queued, because finishCurrent() calls this again.
    if (scheduled_ || current_ || waiting_.empty()) return;
    scheduled_ = true;
    // Queued even on the same thread: a direct call could complete a request before its caller has
    // received the ticket.
    QMetaObject::invokeMethod(
        context_.get(), [this] { startNext(); }, Qt::QueuedConnection);
}

void LanguagePackPreparation::startNext() {
    scheduled_ = false;
    // Requests that need no download are settled in this same run; the loop stops at the first one
    // that takes the slot.
    while (!current_ && !waiting_.empty()) {
        Request request = std::move(waiting_.front());
        waiting_.pop_front();
        // Asked only now, so a pack installed meanwhile is not asked for again.
        const auto& service = service_;
        request.packages = service->missingPackages(request.source, request.target);
        // An empty list has two meanings: the pair is ready, or no install can help it.
        // isInstalled() tells them apart.
        if (request.packages.empty()) {
            const bool ready = LanguagePacks::isInstalled(request.source, request.target, service);
            if (request.completion) {
                if (ready) {
                    request.completion(std::nullopt);
                    if (request.ended) request.ended(std::nullopt);
                    continue;
                }
                request.completion(LanguagePackError{LanguagePackError::Code::unavailable,
                                                     "There is no language pack for " +
                                                         request.source + " and " + request.target +
                                                         "."});
            }
            continue;
        }
        DownloadPrompt prompt{request.source, request.target, displayName(request.source),
                              displayName(request.target), request.packages};
        // The ticket is copied before the request is moved away. The slot and stage are set before
        // present(), since answered() would ignore an answer given during that call otherwise.
        const Ticket ticket = request.ticket;
        current_ = std::move(request);
        stage_ = Stage::prompting;
        presenter_->present(
            prompt, liveness_.guard([this, ticket](bool download) { answered(ticket, download); }));
    }
}

void LanguagePackPreparation::answered(Ticket ticket, bool download) {
    // If ticket 4 was cancelled and ticket 5 is now prompting, a late answer for 4 stops here and
    // does not decide for 5.
    if (!current_ || current_->ticket != ticket || stage_ != Stage::prompting) return;
    if (!download) return finishCurrent(cancelledError());
    // Set before install() is called, so that a start reported during that call is accepted.
    stage_ = Stage::installing;
    // The end belongs to the install, not to the queue: it is told after the request has left it.
    auto ended = [ended = std::move(current_->ended),
                  packages = current_->packages](std::optional<LanguagePackError> error) {
        if (!ended) return;
        if (error && error->packages.empty()) error->packages = packages;
        ended(std::move(error));
    };
    // The first callback frees the slot once the install has started. The second may come when
    // another request is current, so it checks no ticket and uses its own copy of the packages.
    installer_->install(current_->packages,
                        liveness_.guard([this, ticket](std::optional<LanguagePackError> error) {
                            installStarted(ticket, std::move(error));
                        }),
                        liveness_.guard(std::move(ended)));
}

// A request cancelled during its install is still current, so its start passes this check and
// frees the slot without a report.
void LanguagePackPreparation::installStarted(Ticket ticket,
                                             std::optional<LanguagePackError> error) {
    if (!current_ || current_->ticket != ticket || stage_ != Stage::installing) return;
    finishCurrent(std::move(error));
}

// The packages and completion are taken before the slot is cleared, and the slot is cleared before
// scheduleNext(), which does nothing while it is taken. The completion runs last and may make a
// new request.
void LanguagePackPreparation::finishCurrent(std::optional<LanguagePackError> error) {
    if (error && error->packages.empty()) error->packages = current_->packages;
    Completion completion = std::move(current_->completion);
    current_.reset();
    stage_ = Stage::idle;
    scheduleNext();
    if (completion) completion(std::move(error));
}

}  // namespace tolvane
