/*
 * Keeps a download status for a list of languages against one target and moves it along from two
 * sides: availability answers gathered by polling, and outcomes reported for requests it has
 * published. track() sets the list and the target, a refresh asks about one language at a time,
 * and request() or retry() publishes a request whose owner must answer with requestReturned() and
 * then installEnded(). Replies can arrive late, so a refresh carries a generation number and a
 * request carries an id, and whatever no longer matches is dropped. Listeners learn of changes
 * through changed(), which can fire several times within one call.
 */
#include "app/setup/language_downloads.h"

#include <QCoreApplication>
#include <algorithm>

#include "app/settings/download_end_text.h"
#include "app/setup/setup_texts.h"
#include "platform/foundation/main_queue.h"
#include "shared/translation_availability.h"
#include "shared/translation_settings.h"

namespace tolvane {

namespace {

// Holds raw pointers that the constructor adds and the destructor removes, so that
// anyDownloading() can look across instances. No lock protects the list, so instances have to be
// created, destroyed and queried on one thread.
std::vector<const LanguageDownloads*>& liveInstances() {
    static std::vector<const LanguageDownloads*> instances;
    return instances;
}

std::string statusPart(const std::string& name, std::optional<LanguageDownloads::Status> status) {
    using Status = LanguageDownloads::Status;
    auto text = [&](const char* key) { return SetupTexts::format(key, {name}); };
    // A language with no status yet reads the same as one being checked: "Spanish" gives
    // "Spanish…".
    if (!status) return name + "\u2026";
    switch (*status) {
        case Status::notDownloaded:
            //: A language's line in the download status; %@ is the language's name, and its
            //: language pack is not on the computer.
            return text(QT_TRANSLATE_NOOP("SetupTexts", "%@ not downloaded"));
        case Status::requested:
            //: A language's line in the download status; %@ is the language's name, and its
            //: download waits for the user to confirm it.
            return text(QT_TRANSLATE_NOOP("SetupTexts", "%@ waiting for you"));
        case Status::downloading:
            //: A language's line in the download status; %@ is the language's name, and its
            //: language pack is downloading.
            return text(QT_TRANSLATE_NOOP("SetupTexts", "%@ downloading"));
        case Status::ready:
            //: A language's line in the download status; %@ is the language's name, and its
            //: language pack is downloaded.
            return text(QT_TRANSLATE_NOOP("SetupTexts", "%@ ready"));
        case Status::unsupported:
            //: A language's line in the download status; %@ is the language's name, and no language
            //: pack exists for it.
            return text(QT_TRANSLATE_NOOP("SetupTexts", "%@ unavailable"));
        case Status::checking:
            // Leaves the switch for the shared ending below. There is no default case, so a
            // compiler can warn when a new status is left out.
            break;
    }
    return name + "\u2026";
}

}  // namespace

LanguageDownloads::LanguageDownloads() : LanguageDownloads(Services()) {}

// The clock is taken from services_ because the parameter has already been moved from, which
// requires services_ to be declared before clock_. Without a clock in the services, the shared one
// is used.
LanguageDownloads::LanguageDownloads(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      clock_(services_.clock ? services_.clock : Clock::shared()),
      targetLanguage_(TranslationSettings::defaultBaseLanguage()) {
    // Fills in the real availability check when none was supplied; its answer is delivered on the
    // main queue, where the rest of the state is handled.
    if (!services_.checkAvailability) {
        services_.checkAvailability = [](const std::string& source, const std::string& target,
                                         AvailabilityAnswer answer) {
            TranslationAvailability::status(source, target, {},
                                            TranslationAvailability::defaultStatusProvider(),
                                            MainQueue::queue(), std::move(answer));
        };
    }
    liveInstances().push_back(this);
}

LanguageDownloads::~LanguageDownloads() {
    // Ends the guarded callbacks first, since queued passes and availability answers capture this
    // and may still be pending.
    liveness_.end();
    if (pollTimer_) clock_->cancel(*pollTimer_);
    std::erase(liveInstances(), this);
}

std::optional<LanguageDownloads::Status> LanguageDownloads::status(const std::string& code) const {
    auto found = statuses_.find(code);
    if (found == statuses_.end()) return std::nullopt;
    return found->second;
}

void LanguageDownloads::setStatus(const std::string& code, Status status) {
    auto found = statuses_.find(code);
    // An unchanged status emits nothing, so repeated polls that find the same answer cause no
    // redraws.
    if (found != statuses_.end() && found->second == status) return;
    statuses_[code] = status;
    emit changed();
}

// Settled means that polling has nothing to wait for. Checking, requested, downloading and a
// missing status all count as unsettled and keep the poll going.
bool LanguageDownloads::isSettled(const std::string& code) const {
    auto status = this->status(code);
    return status && (*status == Status::notDownloaded || *status == Status::ready ||
                      *status == Status::unsupported);
}

void LanguageDownloads::track(const std::vector<std::string>& codes, const std::string& target) {
    // Statuses, requests and timings belong to a pair of languages, so a new target discards them
    // all. Raising the generation also makes answers still on their way for the old target stale.
    // The codes themselves are kept and start again from checking below.
    if (target != targetLanguage_) {
        targetLanguage_ = target;
        ++refreshGeneration_;
        requests_.clear();
        requestedAt_.clear();
        returnedAt_.clear();
        stalled_.clear();
        statuses_.clear();
        ends_.clear();
        emit changed();
    }
    bool added = false;
    for (const auto& code : codes) {
        // Codes are only added, in order of first appearance and without duplicates; leaving one
        // out of a later call does not stop it being tracked.
        if (std::find(codes_.begin(), codes_.end(), code) == codes_.end()) {
            codes_.push_back(code);
            added = true;
        }
    }
    if (added) emit changed();
    for (const auto& code : codes_) {
        if (!statuses_.count(code)) setStatus(code, Status::checking);
    }
    MainQueue::queue()->async(liveness_.guard([this] { refresh(); }));
    startPolling();
}

void LanguageDownloads::refresh(std::function<void()> done) {
    // Starting a refresh supersedes the one in progress: if pass 7 is waiting for an answer when
    // pass 8 starts, pass 7 stops at that answer but still calls its done.
    const uint64_t generation = ++refreshGeneration_;
    refreshStep(0, generation, targetLanguage_, std::move(done));
}

// Walks the codes from index, handling those that need no query in the loop. At the first that
// does, it hands the rest of the walk, done included, to the answer's callback and returns, so
// queries run one after another.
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
        // A ready language is not asked about again, which also keeps its ready event from being
        // logged on every pass.
        if (status(code) == Status::ready) continue;
        services_.checkAvailability(
            *translatable, target,
            liveness_.guard([this, index, generation, target, code,
                             done = std::move(done)](LanguageAvailability::Status answer) mutable {
                // done runs even for a stale pass, because the poll schedules its next round from
                // there; dropping it would end polling while pollRunning_ stayed true.
                if (refreshGeneration_ != generation || targetLanguage_ != target) {
                    if (done) done();
                    return;
                }
                if (status(code) != Status::ready) act(code, answer);
                // Checked a second time because act() emits changed() and may call onReady, and a
                // handler of either can change the target or start another refresh.
                if (refreshGeneration_ != generation || targetLanguage_ != target) {
                    if (done) done();
                    return;
                }
                refreshStep(index + 1, generation, target, std::move(done));
            }));
        return;
    }
    // Stalls are judged only after a full pass, when an installed pack has already been marked
    // ready and cannot be mistaken for a stuck one.
    if (!stale()) checkStalls(clock_->now());
    if (done) done();
}

void LanguageDownloads::act(const std::string& code, LanguageAvailability::Status answer) {
    using Answer = LanguageAvailability::Status;
    switch (answer) {
        case Answer::installed: {
            setStatus(code, Status::ready);
            // The sum, unlike a logical or, always performs both erasures.
            if (stalled_.erase(code) + ends_.erase(code)) emit changed();
            auto requested = requestedAt_.find(code);
            // Only a language requested here has a start time, so one found already installed
            // becomes ready without an event or onReady. The seconds are truncated: 12.9 is logged
            // as 12.
            if (requested != requestedAt_.end()) {
                const auto seconds =
                    static_cast<int64_t>(clock_->now().timeIntervalSince(requested->second));
                log("language_download_ready", code, {{"seconds", seconds}});
                if (onReady) onReady(code);
            }
            break;
        }
        case Answer::supported:
            // The pack stays "supported" while its prompt is open or it is downloading, so this
            // answer must not push those statuses back; it only resolves checking.
            if (status(code) == Status::checking) setStatus(code, Status::notDownloaded);
            break;
        case Answer::unsupported:
            setStatus(code, Status::unsupported);
            break;
    }
}

void LanguageDownloads::startPolling() {
    // Allows a single polling loop at a time; later callers rely on the running one, which rereads
    // codes_ and the statuses on each pass.
    if (pollRunning_) return;
    pollRunning_ = true;
    schedulePollPass();
}

void LanguageDownloads::schedulePollPass() {
    auto pass = liveness_.guard([this] {
        pollTimer_.reset();
        refresh(liveness_.guard([this] {
            // Decided after the refresh has finished, on fresh statuses. With no codes at all this
            // is true and polling stops; track() or start() sets it going again.
            const bool settled = std::all_of(codes_.begin(), codes_.end(),
                                             [&](const std::string& c) { return isSettled(c); });
            if (settled) {
                pollRunning_ = false;
                return;
            }
            schedulePollPass();
        }));
    });
    // The timer's callback only queues the pass, so the state is touched on the main queue
    // whichever thread the clock fires on.
    pollTimer_ = clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(pollInterval),
                                  [pass] { MainQueue::queue()->async(pass); });
}

void LanguageDownloads::request(const std::vector<std::string>& codes) {
    for (const auto& code : codes) {
        auto current = status(code);
        // Languages already requested, downloading, ready or unsupported are skipped, so asking
        // twice opens no second request. retry() goes straight to start() and is not held back by
        // this.
        if (!current || *current == Status::checking || *current == Status::notDownloaded) {
            start(code, false);
        }
    }
}

void LanguageDownloads::start(const std::string& code, bool retry) {
    auto translatable = TranslationSettings::translatableCode(code);
    // A pack is only worth asking for when it brings the language into the base.
    const bool reachesBase =
        translatable && code != TranslationSettings::normalizedLanguage(targetLanguage_) &&
        TranslationSettings::supportedTranslationLanguages(targetLanguage_).contains(*translatable);
    if (!reachesBase) {
        setStatus(code, Status::unsupported);
        return;
    }
    log("language_download_started", code, {{"retry", retry}});
    ends_.erase(code);
    setStatus(code, Status::requested);
    requestedAt_[code] = clock_->now();
    returnedAt_.erase(code);
    stalled_.erase(code);
    // A fresh id replaces the code's earlier request. If a retry turns request 4 into request 5, a
    // late outcome of 4 no longer matches and is ignored.
    requests_[code] = Request{nextRequestId_++, code, targetLanguage_, *translatable};
    // setStatus() announced the new status before the request was stored, so listeners that read
    // the requests need this second signal.
    emit changed();
    startPolling();
}

void LanguageDownloads::retry(const std::string& code) {
    // start() clears the stall mark only once the language is known to reach the target, so it is
    // cleared here for the early return as well.
    stalled_.erase(code);
    start(code, true);
}

void LanguageDownloads::requestReturned(const Request& request,
                                        const std::optional<LanguagePackError>& error) {
    if (!isCurrent(request, Status::requested)) return;
    if (error) {
        endWithoutLanguage(request.code, *error);
    } else {
        // No error means that the prompt was accepted, not that the pack is installed. The
        // download's stall time runs from this moment, not from the request.
        setStatus(request.code, Status::downloading);
        returnedAt_[request.code] = clock_->now();
    }
    MainQueue::queue()->async(liveness_.guard([this] { refresh(); }));
}

void LanguageDownloads::installEnded(const Request& request,
                                     const std::optional<LanguagePackError>& error) {
    if (!isCurrent(request, Status::downloading)) return;
    if (error) {
        endWithoutLanguage(request.code, *error);
        return;
    }
    // Installed: the next look at the pair makes it ready.
    MainQueue::queue()->async(liveness_.guard([this] { refresh(); }));
}

// The id rejects replaced requests and the status rejects repeated or out-of-order outcomes. The
// status check matters because a request stays in requests_ after its download has ended.
bool LanguageDownloads::isCurrent(const Request& request, Status expected) const {
    auto current = requests_.find(request.code);
    return current != requests_.end() && current->second.id == request.id &&
           request.target == targetLanguage_ && status(request.code) == expected;
}

// A download that ended without its language is no longer waited for, nor stuck.
void LanguageDownloads::endWithoutLanguage(const std::string& code,
                                           const LanguagePackError& error) {
    log("language_download_cancelled", code);
    // The error is stored before the status changes, so a listener woken by setStatus() can
    // already show why the download ended.
    ends_[code] = error;
    setStatus(code, Status::notDownloaded);
    requestedAt_.erase(code);
    returnedAt_.erase(code);
    stalled_.erase(code);
    emit changed();
}

void LanguageDownloads::checkStalls(Date now) {
    bool changedAny = false;
    for (const auto& code : codes_) {
        const auto current = status(code);
        // The limit is exclusive, and a code without a recorded time is never over it.
        auto over = [&](const std::map<std::string, Date>& since, double limit) {
            auto found = since.find(code);
            return found != since.end() && now.timeIntervalSince(found->second) > limit;
        };
        const bool isStalled =
            (current == Status::requested && over(requestedAt_, requestStallInterval)) ||
            (current == Status::downloading && over(returnedAt_, downloadStallInterval));
        if (isStalled) {
            // insert() reports true only the first time, so a stall is logged once however many
            // passes see it. Leaving the stalled condition removes the mark, and a later stall is
            // logged anew.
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
    PropertyValue::Dictionary merged = properties;
    // emplace() keeps an existing key, so a property passed by the caller wins over the common one
    // of the same name.
    merged.emplace("language", code);
    merged.emplace("target", targetLanguage_);
    merged.emplace("source", analyticsSource);
    if (services_.track) services_.track(event, merged);
}

std::string LanguageDownloads::statusLine(const std::vector<std::string>& codes) const {
    std::string line;
    for (const auto& code : codes) {
        if (!line.empty()) line += " \u00b7 ";
        line += statusPart(TranslationSettings::displayName(code), status(code));
    }
    return line;
}

std::vector<std::string> LanguageDownloads::endTexts(const std::vector<std::string>& codes) const {
    std::vector<std::string> texts;
    for (const auto& code : codes) {
        auto end = ends_.find(code);
        // An end is shown only while the language is still not downloaded; an error kept from an
        // earlier attempt stays hidden if the language has since become unsupported.
        if (end == ends_.end() || status(code) != Status::notDownloaded) continue;
        texts.push_back(downloadEndText(code, end->second));
    }
    return texts;
}

bool LanguageDownloads::anyDownloading() {
    for (const LanguageDownloads* downloads : liveInstances()) {
        for (const auto& code : downloads->codes_) {
            auto status = downloads->status(code);
            if (status == Status::requested || status == Status::downloading) return true;
        }
    }
    return false;
}

void LanguageDownloads::setStatusForTesting(const std::string& code, Status status) {
    // The code is added to the list as well, since anyDownloading() and the polling look only at
    // listed codes.
    if (std::find(codes_.begin(), codes_.end(), code) == codes_.end()) codes_.push_back(code);
    setStatus(code, status);
}

}  // namespace tolvane
