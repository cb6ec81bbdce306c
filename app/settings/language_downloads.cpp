/*
 * Follows language-pack downloads as one status per code, with `requested` and `downloading` while
 * a download runs. start() files a request under a fresh id, requestReturned() and installEnded()
 * move or end it when isCurrent() accepts them, and answer() makes the code ready once its pair is
 * installed. Polling repeats refresh(), which asks the listed codes one after another and then
 * looks for stalls. Work that comes back later goes through the liveness guard, so it does nothing
 * once the tracker is gone.
 */
#include "app/settings/language_downloads.h"

#include <algorithm>

#include "app/settings/download_end_text.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/required.h"
#include "shared/translation_settings.h"

namespace tolvane {

namespace {

// A function-local static is built on first use, so the list exists before the first tracker
// registers itself.
std::vector<const LanguageDownloads*>& liveInstances() {
    static std::vector<const LanguageDownloads*> instances;
    return instances;
}

}  // namespace

// clock_ is taken from services_ after the argument has moved there, which relies on services_
// being declared before clock_.
LanguageDownloads::LanguageDownloads(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      clock_(required(services_.clock, "LanguageDownloads::Services::clock")),
      targetLanguage_(TranslationSettings::defaultBaseLanguage()) {
    liveInstances().push_back(this);
}

// The guard ends first, so a pass already queued does nothing; then a pending timer is cancelled
// and the tracker leaves the list that anyDownloading() walks.
LanguageDownloads::~LanguageDownloads() {
    liveness_.end();
    if (pollTimer_) clock_->cancel(*pollTimer_);
    std::erase(liveInstances(), this);
}

std::optional<LanguageDownloads::Status> LanguageDownloads::status(const std::string& code) const {
    auto found = statuses_.find(code);
    if (found == statuses_.end()) return std::nullopt;
    return found->second;
}

// Setting the same status again emits nothing, so callers that also change other published fields
// emit changed() themselves.
void LanguageDownloads::setStatus(const std::string& code, Status status) {
    auto found = statuses_.find(code);
    if (found != statuses_.end() && found->second == status) return;
    statuses_[code] = status;
    emit changed();
}

// `requested` and `downloading` are not settled, so polling goes on while a listed download runs.
// A code without a status is not settled either.
bool LanguageDownloads::isSettled(const std::string& code) const {
    auto status = this->status(code);
    return status && (*status == Status::notDownloaded || *status == Status::ready ||
                      *status == Status::unsupported);
}

void LanguageDownloads::setTarget(const std::string& target) {
    if (target == targetLanguage_) return;
    targetLanguage_ = target;
    // Makes answers in flight stale even when the target goes from A to B and back to A, where
    // comparing targets alone would accept them.
    ++refreshGeneration_;
    requests_.clear();
    requestedAt_.clear();
    returnedAt_.clear();
    stalled_.clear();
    statuses_.clear();
    ends_.clear();
    lastEndCode_.reset();
    emit changed();
}

void LanguageDownloads::track(const std::vector<std::string>& codes, const std::string& target) {
    setTarget(target);
    bool added = false;
    for (const auto& code : codes) {
        if (std::find(codes_.begin(), codes_.end(), code) == codes_.end()) {
            codes_.push_back(code);
            added = true;
        }
    }
    if (added) emit changed();
    for (const auto& code : codes_) {
        // Covers new codes and those whose status setTarget() just cleared; a code that already
        // has a status for this target keeps it.
        if (!statuses_.count(code)) setStatus(code, Status::checking);
    }
    MainQueue::queue()->async(liveness_.guard([this] { refresh(); }));
    startPolling();
}

void LanguageDownloads::refresh(std::function<void()> done) {
    // Without a way to ask, the owner tells every answer: there is nothing to ask here.
    if (!services_.checkAvailability) {
        if (done) done();
        return;
    }
    const uint64_t generation = ++refreshGeneration_;
    refreshStep(0, generation, targetLanguage_, std::move(done));
}

// Asks one pair at a time: the answer for index 0 calls this again with index 1, and so on past
// the end of codes_. Codes that need no question are passed over in the loop. `done` travels along
// and runs at the end or when the refresh is found stale.
void LanguageDownloads::refreshStep(size_t index, uint64_t generation, std::string target,
                                    std::function<void()> done) {
    auto stale = [&] { return refreshGeneration_ != generation || targetLanguage_ != target; };
    for (; index < codes_.size(); ++index) {
        const std::string code = codes_[index];
        auto translatable = TranslationSettings::translatableCode(code);
        if (!translatable) {
            setStatus(code, Status::unsupported);
            continue;
        }
        // Ready codes are not asked again, so a pass costs only the questions still open.
        if (status(code) == Status::ready) continue;
        services_.checkAvailability(
            *translatable, target,
            liveness_.guard([this, index, generation, target, code, done = std::move(done)](
                                LanguageAvailability::Status availability) mutable {
                if (refreshGeneration_ != generation || targetLanguage_ != target) {
                    // A superseded refresh still runs `done`: the polling pass schedules its
                    // successor there and would otherwise stop. If refresh 5 starts while 4 waits,
                    // 4's answer sees 5, is dropped and ends here.
                    if (done) done();
                    return;
                }
                if (status(code) != Status::ready) answer(code, availability);
                // Checked again because answer() emits changed() and may call onReady, and either
                // can set a new target or start another refresh.
                if (refreshGeneration_ != generation || targetLanguage_ != target) {
                    if (done) done();
                    return;
                }
                refreshStep(index + 1, generation, target, std::move(done));
            }));
        return;
    }
    // Stalls are judged after the answers are in, so a pack just found installed is not marked as
    // stuck.
    if (!stale()) checkStalls(clock_->now());
    if (done) done();
}

void LanguageDownloads::answer(const std::string& code, LanguageAvailability::Status availability) {
    using Answer = LanguageAvailability::Status;
    switch (availability) {
        case Answer::installed: {
            setStatus(code, Status::ready);
            // Added with + rather than joined with ||, so that both erasures run; || would skip
            // the second after the first succeeded.
            if (stalled_.erase(code) + ends_.erase(code)) emit changed();
            if (lastEndCode_ == code) lastEndCode_.reset();
            auto requested = requestedAt_.find(code);
            if (requested != requestedAt_.end()) {
                // Whole seconds, cut off rather than rounded: 12.9 becomes 12.
                const auto seconds =
                    static_cast<int64_t>(clock_->now().timeIntervalSince(requested->second));
                log("language_download_ready", code, {{"seconds", seconds}});
                if (onReady) onReady(code);
            }
            break;
        }
        case Answer::supported:
            // Only a checking code moves. During a download the pair is still merely `supported`,
            // and that must not throw `requested` or `downloading` back to notDownloaded.
            if (status(code) == Status::checking) setStatus(code, Status::notDownloaded);
            break;
        case Answer::unsupported:
            setStatus(code, Status::unsupported);
            break;
    }
}

void LanguageDownloads::startPolling() {
    // At most one polling chain runs; start() and track() may call this freely.
    if (pollRunning_ || !services_.checkAvailability) return;
    pollRunning_ = true;
    schedulePollPass();
}

void LanguageDownloads::schedulePollPass() {
    auto pass = liveness_.guard([this] {
        // The timer has fired, so its id is dropped and the destructor will not cancel it.
        pollTimer_.reset();
        refresh(liveness_.guard([this] {
            const bool settled = std::all_of(codes_.begin(), codes_.end(),
                                             [&](const std::string& c) { return isSettled(c); });
            // An empty list counts as settled too. Once stopped, polling resumes with the next
            // track() or start().
            if (settled) {
                pollRunning_ = false;
                return;
            }
            schedulePollPass();
        }));
    });
    // The next pass is scheduled only after the previous refresh ended, so passes do not pile up
    // behind slow answers. The timer merely posts the pass to the main queue, where all state is
    // touched.
    pollTimer_ = clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(pollInterval),
                                  [pass] { MainQueue::queue()->async(pass); });
}

void LanguageDownloads::request(const std::vector<std::string>& codes, const std::string& origin) {
    for (const auto& code : codes) {
        auto current = status(code);
        if (current && *current != Status::checking && *current != Status::notDownloaded) continue;
        startIfItReachesTarget(code, {origin, false});
    }
}

void LanguageDownloads::startIfItReachesTarget(const std::string& code, const Start& how) {
    auto translatable = TranslationSettings::translatableCode(code);
    // A pack is only worth asking for when it brings the language into the base.
    const bool reachesBase =
        translatable && code != TranslationSettings::normalizedLanguage(targetLanguage_) &&
        TranslationSettings::supportedTranslationLanguages(targetLanguage_).contains(*translatable);
    if (reachesBase) {
        start(code, how);
    } else {
        setStatus(code, Status::unsupported);
    }
}

std::optional<LanguageDownloads::Request> LanguageDownloads::start(const std::string& code,
                                                                   const Start& how) {
    auto translatable = TranslationSettings::translatableCode(code);
    if (!translatable) {
        setStatus(code, Status::unsupported);
        return std::nullopt;
    }
    const Request request{nextRequestId_++, code, targetLanguage_, *translatable, how.origin};
    // Stored before the event is logged, because log() takes the event's "source" from this entry.
    requests_[code] = request;
    PropertyValue::Dictionary properties;
    if (how.retry) properties.emplace("retry", *how.retry);
    log("language_download_started", code, properties);
    ends_.erase(code);
    if (lastEndCode_ == code) lastEndCode_.reset();
    setStatus(code, Status::requested);
    requestedAt_[code] = clock_->now();
    returnedAt_.erase(code);
    stalled_.erase(code);
    // Needed for a restart: the status is already `requested`, so setStatus() stays silent
    // although the request is new.
    emit changed();
    startPolling();
    return request;
}

// Unlike request(), this does not look at the current status, so it can replace a download that is
// still requested or running.
void LanguageDownloads::retry(const std::string& code, const std::string& origin) {
    stalled_.erase(code);
    startIfItReachesTarget(code, {origin, true});
}

// With the request gone, isCurrent() refuses its late outcomes. Only a status in flight goes back
// to notDownloaded; a ready code stays ready.
void LanguageDownloads::withdraw(const std::string& code) {
    if (!requests_.erase(code)) return;
    requestedAt_.erase(code);
    returnedAt_.erase(code);
    stalled_.erase(code);
    auto current = status(code);
    if (current == Status::requested || current == Status::downloading) {
        setStatus(code, Status::notDownloaded);
    }
    emit changed();
}

void LanguageDownloads::requestReturned(const Request& request,
                                        const std::optional<LanguagePackError>& error) {
    if (!isCurrent(request, Status::requested)) return;
    if (error) {
        endWithoutLanguage(request.code, *error);
    } else {
        setStatus(request.code, Status::downloading);
        // The download's stall limit counts from here, not from the request, so time spent at the
        // prompt is not held against it.
        returnedAt_[request.code] = clock_->now();
    }
    MainQueue::queue()->async(liveness_.guard([this] { refresh(); }));
}

void LanguageDownloads::installEnded(const Request& request,
                                     const std::optional<LanguagePackError>& error) {
    // An error that arrives after the pair was already found installed is ignored, since the
    // status is then `ready`.
    if (!isCurrent(request, Status::downloading)) return;
    if (error) {
        endWithoutLanguage(request.code, *error);
        return;
    }
    // Installed: the next look at the pair makes it ready.
    MainQueue::queue()->async(liveness_.guard([this] { refresh(); }));
}

// If request 7 is retried as 8, an answer for 7 fails on the id. The expected status also turns
// away a second answer for the same step.
bool LanguageDownloads::isCurrent(const Request& request, Status expected) const {
    auto current = requests_.find(request.code);
    return current != requests_.end() && current->second.id == request.id &&
           request.target == targetLanguage_ && status(request.code) == expected;
}

// A download that ended without its language is no longer waited for, nor stuck.
void LanguageDownloads::endWithoutLanguage(const std::string& code,
                                           const LanguagePackError& error) {
    log("language_download_cancelled", code);
    ends_[code] = error;
    lastEndCode_ = code;
    setStatus(code, Status::notDownloaded);
    requestedAt_.erase(code);
    returnedAt_.erase(code);
    stalled_.erase(code);
    emit changed();
}

// The limit must be exceeded: a request 180 s old is not stalled, one 181 s old is. A stall is
// only a mark; the status and the request stay as they are.
void LanguageDownloads::checkStalls(Date now) {
    bool changedAny = false;
    for (const auto& code : codes_) {
        const auto current = status(code);
        auto over = [&](const std::map<std::string, Date>& since, double limit) {
            auto found = since.find(code);
            return found != since.end() && now.timeIntervalSince(found->second) > limit;
        };
        const bool isStalled =
            (current == Status::requested && over(requestedAt_, requestStallInterval)) ||
            (current == Status::downloading && over(returnedAt_, downloadStallInterval));
        if (isStalled) {
            // insert() reports whether the code is new here, so a stall is logged when it begins
            // and not on each later pass.
            if (stalled_.insert(code).second) {
                changedAny = true;
                log("language_download_stalled", code,
                    {{"phase", current == Status::requested ? "request" : "download"}});
            }
        } else if (stalled_.erase(code)) {
            changedAny = true;
        }
    }
    if (changedAny) emit changed();
}

void LanguageDownloads::log(const std::string& event, const std::string& code,
                            const PropertyValue::Dictionary& properties) {
    // emplace() does not replace a key, so a property the caller passed wins over the common ones
    // added below.
    PropertyValue::Dictionary merged = properties;
    merged.emplace("language", code);
    merged.emplace("target", targetLanguage_);
    auto request = requests_.find(code);
    merged.emplace("source", request != requests_.end() ? request->second.origin : std::string());
    if (services_.track) services_.track(event, merged);
}

std::optional<LanguageDownloads::End> LanguageDownloads::lastEnd() const {
    if (!lastEndCode_) return std::nullopt;
    auto end = ends_.find(*lastEndCode_);
    if (end == ends_.end()) return std::nullopt;
    return End{end->first, targetLanguage_, end->second};
}

std::vector<std::string> LanguageDownloads::inProgress() const {
    std::vector<std::string> codes;
    for (const auto& [code, status] : statuses_) {
        if (status == Status::requested || status == Status::downloading) codes.push_back(code);
    }
    return codes;
}

std::vector<std::string> LanguageDownloads::endTexts(const std::vector<std::string>& codes) const {
    std::vector<std::string> texts;
    for (const auto& code : codes) {
        auto end = ends_.find(code);
        // An end is shown only while the code is still notDownloaded.
        if (end == ends_.end() || status(code) != Status::notDownloaded) continue;
        texts.push_back(downloadEndText(code, end->second));
    }
    return texts;
}

bool LanguageDownloads::anyDownloading() {
    // Only the languages a tracker follows by list (onboarding's) count: a code asked for without
    // being listed, and the settings store's downloads, which it answers for itself, do not.
    auto downloadsAListedCode = [](const LanguageDownloads* downloads) {
        const std::vector<std::string> running = downloads->inProgress();
        return std::ranges::any_of(downloads->codes_, [&running](const std::string& code) {
            return std::ranges::find(running, code) != running.end();
        });
    };
    return std::ranges::any_of(liveInstances(), downloadsAListedCode);
}

void LanguageDownloads::setStatusForTesting(const std::string& code, Status status) {
    if (std::find(codes_.begin(), codes_.end(), code) == codes_.end()) codes_.push_back(code);
    setStatus(code, status);
}

}  // namespace tolvane
