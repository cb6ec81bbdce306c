#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/liveness.h"
#include "platform/foundation/property_value.h"
#include "platform/packages/language_pack_error.h"
#include "platform/translation/language_availability.h"

namespace tolvane {

// The application's one download tracker: follows the language-pack downloads into one target
// language from their start until the language is installed or the download ends without it
// (cancelled, not authorized, failed with the package service's reason, no package service), and
// reports each step as a usage event whose "source" is where that download was asked for. The
// prompt and the install run elsewhere (onboarding's request host, the settings window's
// preparation) and report back through requestReturned() and installEnded().
//
// Availability comes one of two ways. An owner that follows a list of languages (onboarding)
// gives `checkAvailability`: track() lists them, and the tracker asks each pair itself, polls
// every 3 s until every listed code is settled, and marks listed downloads that seem stuck. An
// owner that asks in its own way (the settings store asks every chosen language at once) gives
// none and tells the tracker through answer().
//
// Main queue only. Availability answers arrive asynchronously; a generation counter keeps late
// answers from overwriting newer ones. Each change of the published fields (codes, statuses,
// stalled, requests, ends) emits changed().
class LanguageDownloads final : public QObject {
    Q_OBJECT

  public:
    enum class Status { checking, notDownloaded, requested, downloading, ready, unsupported };

    // One pending download prompt. A new id for every request, so a retry supersedes the prompt
    // of an earlier one.
    struct Request {
        uint64_t id = 0;
        std::string code;    // as tracked ("no")
        std::string target;  // the target when the request was made
        std::string source;  // the translatable form of the code ("nb")
        std::string origin;  // where it was asked for: the "source" of its usage events
    };

    // How one start is reported: its origin, and for owners that count retries whether it
    // repeats an earlier one (the start event's "retry"; none: not sent).
    struct Start {
        std::string origin;
        std::optional<bool> retry;
    };

    // How the latest download to end without its language ended, for the target it was asked for.
    struct End {
        std::string code;
        std::string target;
        LanguagePackError error;
        bool operator==(const End&) const = default;
    };

    using AvailabilityAnswer = std::function<void(LanguageAvailability::Status)>;
    // Asks one pair (translatable source, target) and answers on the main queue.
    using CheckAvailability = std::function<void(const std::string& source,
                                                 const std::string& target, AvailabilityAnswer)>;
    using EventSink =
        std::function<void(const std::string& event, const PropertyValue::Dictionary& properties)>;

    struct Services {
        std::shared_ptr<Clock> clock;         // required
        CheckAvailability checkAvailability;  // null: the owner tells every answer
        EventSink track;                      // null: events are dropped
    };

    static constexpr double requestStallInterval = 180.0;
    // After this long a running download counts as stalled; the longest wait before quitting.
    static constexpr double downloadStallInterval = 300.0;
    static constexpr double pollInterval = 3.0;

    explicit LanguageDownloads(Services services, QObject* parent = nullptr);
    ~LanguageDownloads() override;
    LanguageDownloads(const LanguageDownloads&) = delete;
    LanguageDownloads& operator=(const LanguageDownloads&) = delete;

    const std::vector<std::string>& codes() const { return codes_; }
    const std::map<std::string, Status>& statuses() const { return statuses_; }
    std::optional<Status> status(const std::string& code) const;
    const std::set<std::string>& stalled() const { return stalled_; }
    const std::map<std::string, Request>& requests() const { return requests_; }
    // How the last download of each code ended without its language (cancelled, not authorized,
    // failed, no package service), until it is asked for again, installed, or the target changes.
    const std::map<std::string, LanguagePackError>& ends() const { return ends_; }
    // The most recent of those ends, while it is still held.
    std::optional<End> lastEnd() const;
    // The codes whose download is requested or running, in code order.
    std::vector<std::string> inProgress() const;
    const std::string& targetLanguage() const { return targetLanguage_; }

    // Called with the code when a download this tracker requested has become installed.
    std::function<void(const std::string& code)> onReady;

    // A new target drops every request, status, stall and end without an event.
    void setTarget(const std::string& target);
    // Sets the target, lists `codes` (each once) and asks them; needs `checkAvailability`.
    void track(const std::vector<std::string>& codes, const std::string& target);
    // Asks every listed code once; `done` runs when this refresh ended or gave up.
    void refresh(std::function<void()> done = nullptr);
    void startPolling();
    bool isPolling() const { return pollRunning_; }
    // The availability of `code`'s pair into the target: installed makes it ready (and ends a
    // download of it), supported a checked code not downloaded, unsupported unsupported.
    void answer(const std::string& code, LanguageAvailability::Status availability);

    // Starts each of `codes` that is not busy or settled, when its pack brings it into the
    // target (never the target itself); the others become unsupported. retry() likewise.
    void request(const std::vector<std::string>& codes, const std::string& origin);
    // Starts (or restarts) the download of `code`; answers the new request, or none for a code
    // with no translatable form.
    std::optional<Request> start(const std::string& code, const Start& how);
    void retry(const std::string& code, const std::string& origin);
    // Stops following the download of `code` without an event; a late outcome of it is ignored.
    void withdraw(const std::string& code);
    // The prompt of `request` returned; `error` is none when the download is under way.
    void requestReturned(const Request& request, const std::optional<LanguagePackError>& error);
    // The install of `request`, under way since its prompt returned, is over; `error` is none when
    // it installed.
    void installEnded(const Request& request, const std::optional<LanguagePackError>& error);
    void checkStalls(Date now);
    // For each of `codes` whose download ended without it: what happened, in full (the package
    // names to install by hand among it), in the order of `codes`.
    std::vector<std::string> endTexts(const std::vector<std::string>& codes) const;

    // Some live tracker has a listed code (one of codes()) whose download is requested or running.
    static bool anyDownloading();

    // Follows `code` with this status at once, without asking (the owner's tests).
    void setStatusForTesting(const std::string& code, Status status);

  signals:
    void changed();

  private:
    void refreshStep(size_t index, uint64_t generation, std::string target,
                     std::function<void()> done);
    void schedulePollPass();
    void startIfItReachesTarget(const std::string& code, const Start& how);
    void setStatus(const std::string& code, Status status);
    // Whether `request` is still the one followed for its code and target, and is at `expected`.
    bool isCurrent(const Request& request, Status expected) const;
    void endWithoutLanguage(const std::string& code, const LanguagePackError& error);
    bool isSettled(const std::string& code) const;
    void log(const std::string& event, const std::string& code,
             const PropertyValue::Dictionary& properties = {});

    Services services_;
    std::shared_ptr<Clock> clock_;
    Liveness liveness_;

    std::vector<std::string> codes_;
    std::map<std::string, Status> statuses_;
    std::set<std::string> stalled_;
    std::map<std::string, Request> requests_;
    std::map<std::string, LanguagePackError> ends_;
    std::optional<std::string> lastEndCode_;
    std::string targetLanguage_;
    std::map<std::string, Date> requestedAt_;
    std::map<std::string, Date> returnedAt_;
    bool pollRunning_ = false;
    std::optional<Clock::TimerId> pollTimer_;
    uint64_t refreshGeneration_ = 0;
    uint64_t nextRequestId_ = 1;
};

}  // namespace tolvane
