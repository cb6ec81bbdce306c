#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/property_value.h"
#include "platform/foundation/user_defaults.h"
#include "shared/app_info.h"

namespace tolvane {

class HttpClient;

// Anonymous usage statistics: the switch, a persisted queue of usage events, the statistics
// endpoint, the daily activity ping and batches of queued events. One instance serves the
// program; everything runs on the main queue.
class Telemetry : public std::enable_shared_from_this<Telemetry> {
  public:
    static constexpr size_t maxQueuedEvents = 300;
    static constexpr size_t flushThreshold = 20;
    static constexpr size_t batchSize = 100;
    static constexpr double batchTimeout = 15.0;
    static constexpr double pingTimeout = 10.0;
    static constexpr double activityInterval = 21'600.0;
    static constexpr double flushInterval = 600.0;
    // How often a switch the shared suite refused is offered to it again.
    static constexpr double shareRetryInterval = 2.0;

    static constexpr const char* enabledKey = "Telemetry.Enabled";
    static constexpr const char* queueKey = "Telemetry.Queue";
    static constexpr const char* installIDKey = "Telemetry.InstallID";
    static constexpr const char* firstLaunchSentKey = "Telemetry.FirstLaunchSent";
    static constexpr const char* lastActiveDayKey = "Telemetry.LastActiveDay";
    static constexpr const char* lastExtensionDayKey = "Telemetry.LastExtensionDay";
    static constexpr const char* builtInEndpoint = "https://stats.tolvane.app/_e/app";

    using Record = PropertyValue::Dictionary;

    // What the process's environment says about sending: the build's channel and the two
    // variables "TOLVANE_TELEMETRY_FORCE" and "TOLVANE_TELEMETRY_ENDPOINT".
    struct Environment {
        AppInfo::Channel channel = AppInfo::Channel::local;
        std::optional<std::string> force;
        std::optional<std::string> endpoint;
        static Environment current();
    };

    struct Dependencies {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<UserDefaults> defaults;  // the application's standard defaults
        std::shared_ptr<UserDefaults> shared;    // the app-group suite the extension reads
        std::shared_ptr<HttpClient> http;
        Environment environment;
        // Whether first-run onboarding has a start or completion date. Null reads the stored
        // onboarding state from `defaults`.
        std::function<bool()> onboardingHasBegun;
    };

    static std::shared_ptr<Telemetry> make(Dependencies dependencies);
    // The application's service: its standard defaults, the shared suite, HTTPS with the system's
    // trust, and the clock the program's entry point hands in.
    static std::shared_ptr<Telemetry> makeForApplication(std::shared_ptr<Clock> clock);

    // The endpoint for a "TOLVANE_TELEMETRY_ENDPOINT" value: the value when it is an https URL
    // (or an http URL to this computer), else the built-in endpoint.
    static std::string endpointFor(const std::optional<std::string>& variable);
    // Whether a build of `channel` may send, given "TOLVANE_TELEMETRY_FORCE".
    static bool isAllowed(AppInfo::Channel channel, const std::optional<std::string>& force);
    bool isAllowed() const;

    bool isEnabled() const { return isEnabled_; }
    // The switch; every assignment that changes it is saved, mirrored and recorded.
    void setEnabled(bool enabled);
    // Each observer is called after every change of the switch (the Privacy section redraws)
    // until it is removed with the number `addEnabledObserver` gave.
    int addEnabledObserver(std::function<void(bool)> observer);
    void removeEnabledObserver(int observer);
    std::size_t enabledObserverCount() const { return enabledObservers_.size(); }

    // Starts the pings, the timers and the activity handling; once per process.
    void start();
    void ping(Date now);
    void flush();
    void enqueue(const std::string& event, const PropertyValue::Dictionary& properties, Date date,
                 bool force);
    void saveQueue();
    void collectExtensionDays();
    PropertyValue::Dictionary commonProperties();
    std::string installID();

    // The application became active (ping) or resigned active (flush). start() connects them to
    // the application's state when a GUI application runs.
    void applicationDidBecomeActive();
    void applicationWillResignActive();

    const std::vector<Record>& queue() const { return queue_; }
    const std::string& endpoint() const { return endpoint_; }
    std::string eventsEndpoint() const;
    bool isPingInFlight() const { return inFlight_; }
    bool isBatchInFlight() const { return batchInFlight_; }
    // Whether the switch still waits to reach the shared suite (its file could not be used).
    bool isSharePending() const { return sharePending_; }
    Clock& clock() const { return *dependencies_.clock; }

    ~Telemetry();

  private:
    explicit Telemetry(Dependencies dependencies);
    void isEnabledDidSet(bool previous);
    void scheduleRepeating(double interval, std::function<void(Telemetry&)> action);
    void finishBatch(const std::vector<Record>& sent, int status,
                     const std::optional<std::string>& error);
    void finishPing(const std::string& event, const std::string& day, int status,
                    const std::optional<std::string>& error);
    bool onboardingHasBegun() const;
    // Copies the switch into the shared suite, where the extension reads it. A copy the suite
    // refuses (its file cannot be read or written) is logged once, with why, and offered again
    // every shareRetryInterval until it is stored.
    void shareEnabled();
    void scheduleShareRetry();

    bool isEnabled_ = true;
    Dependencies dependencies_;
    Logger logger_;
    std::string endpoint_;
    bool inFlight_ = false;
    bool batchInFlight_ = false;
    bool started_ = false;
    bool sharePending_ = false;
    bool shareRetryArmed_ = false;
    std::vector<Record> queue_;
    struct Repeater;
    std::vector<std::shared_ptr<Repeater>> repeaters_;
    std::map<int, std::function<void(bool)>> enabledObservers_;
    int nextEnabledObserver_ = 0;
};

// The UTC day of `date` as "YYYY-MM-DD".
std::string dayString(Date date);
// Noon, local time, of a "YYYY-MM-DD" day; none for anything else.
std::optional<Date> parseDay(const std::string& day);
// RFC 3339 with milliseconds in UTC ("2027-01-15T08:00:00.000Z").
std::string telemetryTimestamp(Date date);

}  // namespace tolvane
