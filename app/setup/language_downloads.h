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

// Follows, for a list of source languages and one target language, whether each pair can be
// translated on this computer; asks for the missing language packs, notices when a download has
// finished or seems stuck, and reports each step as a usage event. Onboarding owns one; the
// request host turns its pending requests into download prompts and reports back through
// requestReturned().
//
// Main queue only. Availability answers arrive asynchronously; a generation counter keeps late
// answers from overwriting newer ones. Each change of the published fields (codes, statuses,
// stalled, requests) emits changed().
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
    };

    using AvailabilityAnswer = std::function<void(LanguageAvailability::Status)>;
    // Asks one pair (translatable source, target) and answers on the main queue.
    using CheckAvailability = std::function<void(const std::string& source,
                                                 const std::string& target, AvailabilityAnswer)>;
    using EventSink =
        std::function<void(const std::string& event, const PropertyValue::Dictionary& properties)>;

    struct Services {
        std::shared_ptr<Clock> clock;         // null: the shared clock
        CheckAvailability checkAvailability;  // null: the platform's availability, asked once
        EventSink track;                      // null: events are dropped
    };

    static constexpr double requestStallInterval = 180.0;
    // After this long a running download counts as stalled; the longest wait before quitting.
    static constexpr double downloadStallInterval = 300.0;
    static constexpr double pollInterval = 3.0;

    LanguageDownloads();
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
    const std::string& targetLanguage() const { return targetLanguage_; }

    // Called with the code when a download this tracker requested has become installed.
    std::function<void(const std::string& code)> onReady;
    // The "source" property of every event ("onboarding" for onboarding's tracker).
    std::string analyticsSource = "settings";

    void track(const std::vector<std::string>& codes, const std::string& target);
    // Asks every followed code once; `done` runs when this refresh ended or gave up.
    void refresh(std::function<void()> done = nullptr);
    void startPolling();
    bool isPolling() const { return pollRunning_; }
    void request(const std::vector<std::string>& codes);
    void start(const std::string& code, bool retry);
    void retry(const std::string& code);
    // The prompt of `request` returned; `error` is none when the download is under way.
    void requestReturned(const Request& request, const std::optional<LanguagePackError>& error);
    // The install of `request`, under way since its prompt returned, is over; `error` is none when
    // it installed.
    void installEnded(const Request& request, const std::optional<LanguagePackError>& error);
    void checkStalls(Date now);
    void log(const std::string& event, const std::string& code,
             const PropertyValue::Dictionary& properties = {});
    std::string statusLine(const std::vector<std::string>& codes) const;
    // For each of `codes` whose download ended without it: what happened, in full (the package
    // names to install by hand among it), in the order of `codes`.
    std::vector<std::string> endTexts(const std::vector<std::string>& codes) const;

    // Some live tracker follows a code whose download is requested or running.
    static bool anyDownloading();

    // Follows `code` with this status at once, without asking (the owner's tests).
    void setStatusForTesting(const std::string& code, Status status);

  signals:
    void changed();

  private:
    void refreshStep(size_t index, uint64_t generation, std::string target,
                     std::function<void()> done);
    void act(const std::string& code, LanguageAvailability::Status answer);
    void schedulePollPass();
    void setStatus(const std::string& code, Status status);
    // Whether `request` is still the one followed for its code and target, and is at `expected`.
    bool isCurrent(const Request& request, Status expected) const;
    void endWithoutLanguage(const std::string& code, const LanguagePackError& error);
    bool isSettled(const std::string& code) const;

    Services services_;
    std::shared_ptr<Clock> clock_;
    Liveness liveness_;

    std::vector<std::string> codes_;
    std::map<std::string, Status> statuses_;
    std::set<std::string> stalled_;
    std::map<std::string, Request> requests_;
    std::map<std::string, LanguagePackError> ends_;
    std::string targetLanguage_;
    std::map<std::string, Date> requestedAt_;
    std::map<std::string, Date> returnedAt_;
    bool pollRunning_ = false;
    std::optional<Clock::TimerId> pollTimer_;
    uint64_t refreshGeneration_ = 0;
    uint64_t nextRequestId_ = 1;
};

}  // namespace tolvane
