/*
 * Queues usage events, keeps the queue in the user defaults and posts it in batches, next to a
 * daily activity ping. make() builds the service and start() sets it going; after that, timers,
 * application state changes and the switch lead to ping or flush. Replies return through the main
 * queue to finishPing or finishBatch, which clear the in-flight flags. Records stay queued through
 * a failed send, so a later flush offers them again. The switch is also copied into the shared
 * suite, on a retry path of its own.
 */
#include "app/shell/telemetry.h"

#include <QGuiApplication>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "app/shell/onboarding_dates.h"
#include "app/shell/telemetry_wire.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/crypto.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/operating_system.h"
#include "platform/foundation/required.h"
#include "platform/updates/http_client.h"
#include "platform/updates/qt_http_client.h"
#include "shared/settings_file_problem.h"
#include "shared/translation_settings.h"
#include "shared/usage_counters.h"

namespace tolvane {
namespace {

std::string lowerUUID() {
    std::string uuid = Crypto::uuidString();
    // The cast to unsigned char matters: std::tolower is undefined for negative arguments other
    // than EOF.
    for (char& c : uuid) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return uuid;
}

// A stored switch counts only when it is a Boolean (or the numbers 0 and 1, as the platform
// bridges them); anything else leaves statistics on.
std::optional<bool> storedBoolean(const std::optional<PropertyValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* b = value->get<bool>()) return *b;
    if (const auto* i = value->get<int64_t>()) {
        // Other integers fall through to none: a stored 2 is no answer, and the constructor then
        // takes true.
        if (*i == 0 || *i == 1) return *i == 1;
    }
    return std::nullopt;
}

// Reads back the array of dictionaries that saveQueue writes; a missing value or one of another
// type gives an empty queue.
std::vector<Telemetry::Record> storedQueue(const UserDefaults& defaults) {
    std::vector<Telemetry::Record> queue;
    auto value = defaults.object(Telemetry::queueKey);
    if (!value) return queue;
    const auto* list = value->get<PropertyValue::Array>();
    if (!list) return queue;
    for (const auto& element : *list) {
        const auto* record = element.get<PropertyValue::Dictionary>();
        // One element of another type discards the whole stored list, including the records
        // already read.
        if (!record) return {};
        queue.push_back(*record);
    }
    return queue;
}

// The system's version as three numbers: the running kernel's release ("6.1.0"), the one version
// every Linux system has in that form.
std::string osVersionString() {
    return OperatingSystem::versionNumbers(OperatingSystem::kernelRelease());
}

// Runs `work` on the main queue while `weak` still lives.
void onMain(std::weak_ptr<Telemetry> weak, std::function<void(Telemetry&)> work) {
    // The weak pointer is locked only when the block runs, so a waiting block does not keep the
    // service alive, while a running one does until its work is done.
    MainQueue::queue()->async([weak = std::move(weak), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

}  // namespace

Telemetry::Environment Telemetry::Environment::current() {
    // The order must match the fields channel, force and endpoint; the last two have the same
    // type, so the compiler would not notice a swap.
    return {AppInfo::channel(), ProcessInfo::environment("TOLVANE_TELEMETRY_FORCE"),
            ProcessInfo::environment("TOLVANE_TELEMETRY_ENDPOINT")};
}

std::shared_ptr<Telemetry> Telemetry::make(Dependencies dependencies) {
    // The constructor is private, which rules out std::make_shared. From here on weak_from_this
    // yields a usable pointer.
    std::shared_ptr<Telemetry> telemetry(new Telemetry(std::move(dependencies)));
    // The constructor's copy could not arm its retry before the service had an owner.
    if (telemetry->sharePending_) telemetry->scheduleShareRetry();
    return telemetry;
}

std::shared_ptr<Telemetry> Telemetry::makeForApplication(std::shared_ptr<Clock> clock) {
    Dependencies dependencies;
    dependencies.clock = std::move(clock);
    dependencies.defaults = UserDefaults::standard();
    dependencies.shared = TranslationSettings::sharedDefaults();
    dependencies.http = std::make_shared<QtHttpClient>();
    dependencies.environment = Environment::current();
    // onboardingHasBegun stays null, so start() judges onboarding by the stored state.
    return make(std::move(dependencies));
}

Telemetry::Telemetry(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), logger_("app.tolvane.mac", "Telemetry") {
    // Only the clock is demanded here; defaults and shared may be null, which leaves out saving or
    // sharing.
    required(dependencies_.clock, "Telemetry::Dependencies::clock");
    endpoint_ = endpointFor(dependencies_.environment.endpoint);
    if (dependencies_.defaults) {
        isEnabled_ = storedBoolean(dependencies_.defaults->object(enabledKey)).value_or(true);
        queue_ = storedQueue(*dependencies_.defaults);
    }
    // Runs after isEnabled_ is loaded, so the suite receives the stored choice and not the initial
    // true.
    shareEnabled();
}

std::string Telemetry::endpointFor(const std::optional<std::string>& variable) {
    if (!variable) return builtInEndpoint;
    // Strict mode makes a malformed address invalid, where the tolerant default would try to
    // repair it.
    QUrl url(QString::fromStdString(*variable), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Statistics go only over TLS, so a stray variable cannot send them in the clear; plain
    // http is kept for a test server on this computer.
    const bool secure = scheme == "https";
    const bool loopback = scheme == "http" && HttpClient::isLoopbackHost(url.host().toStdString());
    // The text is returned as given; the parsed URL serves only for the test. An empty host fails
    // even with an accepted scheme.
    if (url.isValid() && !url.host().isEmpty() && (secure || loopback)) return *variable;
    static const Logger logger("app.tolvane.mac", "Telemetry");
    logger.notice("Ignoring TOLVANE_TELEMETRY_ENDPOINT: not an https URL");
    return builtInEndpoint;
}

// Only the path is extended, so a query in the endpoint stays behind it. The built-in path
// "/_e/app" becomes "/_e/app/events"; the added slash keeps "events" a path part of its own.
std::string Telemetry::eventsEndpoint() const {
    QUrl url(QString::fromStdString(endpoint_));
    QString path = url.path();
    if (!path.endsWith('/')) path += '/';
    url.setPath(path + "events");
    return url.toString().toStdString();
}

// A local build sends only when the variable is exactly "1", so "true" or an unset variable keeps
// it silent; the other channels ignore the variable.
bool Telemetry::isAllowed(AppInfo::Channel channel, const std::optional<std::string>& force) {
    if (channel != AppInfo::Channel::local) return true;
    return force && *force == "1";
}

bool Telemetry::isAllowed() const {
    return isAllowed(dependencies_.environment.channel, dependencies_.environment.force);
}

void Telemetry::shareEnabled() {
    if (!dependencies_.shared) return;
    // A switch the file already holds is not written again: a file that reads but cannot be
    // written then has nothing to refuse.
    const Status written = dependencies_.shared->tryUpdate(
        UsageCounters::enabledKey,
        [&](const std::optional<PropertyValue>& current) -> std::optional<PropertyValue> {
            // A stored value that is not a Boolean, such as the integer 1, counts as different and
            // is replaced.
            const bool* stored = current ? current->get<bool>() : nullptr;
            if (stored && *stored == isEnabled_) return std::nullopt;
            return PropertyValue(isEnabled_);
        });
    if (written.ok()) {
        if (sharePending_) logger_.notice("Usage statistics switch shared again");
        sharePending_ = false;
        return;
    }
    // Must be tested before the flag is set below: until then it still tells whether the previous
    // try failed, which limits a run of failures to one message.
    if (!sharePending_) {
        // What was read comes first, else the write's own reason.
        const auto problem = SettingsFileProblem::of(*dependencies_.shared, written);
        logger_.error("Usage statistics switch not shared, tried again until it is: %{public}s",
                      {problem->sentence()});
    }
    sharePending_ = true;
    scheduleShareRetry();
}

void Telemetry::scheduleShareRetry() {
    std::weak_ptr<Telemetry> weak = weak_from_this();
    // At most one timer is armed, however often a failing share asks for it. An expired pointer
    // means the constructor is still running; the flag then stays clear so that make() can arm the
    // timer.
    if (shareRetryArmed_ || weak.expired()) return;
    shareRetryArmed_ = true;
    clock().schedule(clock().monotonicNow() + secondsToMonotonic(shareRetryInterval), [weak] {
        onMain(weak, [](Telemetry& self) {
            // Cleared first, because both branches below may need to arm the next timer and would
            // be turned away while the flag stands.
            self.shareRetryArmed_ = false;
            // A change of the switch may have stored the copy since the timer was armed; the
            // retries then end here.
            if (!self.sharePending_) return;
            // Only a file that reads is written to: a refused write is logged by the suite.
            if (self.dependencies_.shared->readStatus().ok()) {
                self.shareEnabled();
            } else {
                self.scheduleShareRetry();
            }
        });
    });
}

void Telemetry::setEnabled(bool enabled) {
    const bool previous = isEnabled_;
    // Assigned before the call below, which compares the new value with the old one and queues
    // records according to it.
    isEnabled_ = enabled;
    isEnabledDidSet(previous);
}

int Telemetry::addEnabledObserver(std::function<void(bool)> observer) {
    // Numbers count upward and are not reused after a removal, so an old number cannot remove a
    // later observer.
    const int number = nextEnabledObserver_++;
    enabledObservers_.emplace(number, std::move(observer));
    return number;
}

void Telemetry::removeEnabledObserver(int observer) {
    enabledObservers_.erase(observer);
}

void Telemetry::isEnabledDidSet(bool previous) {
    if (isEnabled_ == previous) return;
    if (dependencies_.defaults) dependencies_.defaults->set(enabledKey, isEnabled_);
    shareEnabled();
    const Date now = clock().now();
    if (isEnabled_) {
        if (isAllowed()) {
            enqueue("usage_statistics_changed", {{"enabled", PropertyValue(true)}}, now, false);
            if (queue_.size() >= flushThreshold) flush();
        }
        // Ping begins with a flush of its own, so the record just queued is offered even below the
        // threshold, unless a ping or a batch is already under way.
        ping(now);
    } else {
        // Unsent events and the shared counters go before the opt-out record is queued, which
        // leaves it as the only record. It needs force because isEnabled_ is already false.
        queue_.clear();
        saveQueue();
        if (dependencies_.shared) dependencies_.shared->remove(UsageCounters::countersKey);
        enqueue("usage_statistics_changed", {{"enabled", PropertyValue(false)}}, now, true);
        // flush does not look at the switch, which is how this last record can leave. During a
        // running batch it stays queued for a later flush.
        flush();
    }
    // A copy: an observer may add or remove observers while it runs.
    const auto observers = enabledObservers_;
    for (const auto& [number, observer] : observers) observer(isEnabled_);
}

void Telemetry::enqueue(const std::string& event, const PropertyValue::Dictionary& properties,
                        Date date, bool force) {
    if (!force && !isEnabled_) return;
    // The random uuid keeps two records apart even for the same event in the same millisecond;
    // finishBatch relies on this when it looks for the records it sent.
    Record record{
        {"event", PropertyValue(event)},
        {"ts", PropertyValue(telemetryTimestamp(date))},
        {"props", PropertyValue(properties)},
        {"uuid", PropertyValue(lowerUUID())},
    };
    queue_.push_back(std::move(record));
    // The oldest records give way: with 301 queued, the first one is erased.
    if (queue_.size() > maxQueuedEvents)
        queue_.erase(queue_.begin(), queue_.end() - static_cast<ptrdiff_t>(maxQueuedEvents));
    saveQueue();
}

void Telemetry::saveQueue() {
    if (!dependencies_.defaults) return;
    // An empty queue removes the key instead of storing an empty list; storedQueue reads both as
    // empty.
    if (queue_.empty()) {
        dependencies_.defaults->remove(queueKey);
        return;
    }
    PropertyValue::Array list;
    list.reserve(queue_.size());
    for (const auto& record : queue_) list.emplace_back(record);
    dependencies_.defaults->set(queueKey, PropertyValue(std::move(list)));
}

// Creates the ID on first need and stores it; without defaults each call gives a new one. start()
// reads a missing ID as a sign that no request was built yet, so it has to look before its first
// ping.
std::string Telemetry::installID() {
    if (dependencies_.defaults) {
        if (auto stored = dependencies_.defaults->string(installIDKey)) return *stored;
    }
    std::string id = lowerUUID();
    if (dependencies_.defaults) dependencies_.defaults->set(installIDKey, id);
    return id;
}

// Not a plain getter: through installID() the first call may create and store the ID.
PropertyValue::Dictionary Telemetry::commonProperties() {
    return {
        {"install_id", PropertyValue(installID())},
        {"app", PropertyValue("tolvane")},
        {"version", PropertyValue(AppInfo::version())},
        {"build", PropertyValue(AppInfo::build())},
        {"channel", PropertyValue(AppInfo::rawValue(dependencies_.environment.channel))},
        {"os", PropertyValue(osVersionString())},
    };
}

void Telemetry::flush() {
    // One batch at a time: sent records stay in the queue until the reply, so a second batch would
    // carry the same ones again.
    if (!isAllowed() || batchInFlight_) return;
    // Comes before the empty test, since finished extension days may be the only records to send.
    collectExtensionDays();
    if (queue_.empty()) return;
    // Takes up to 100 records from the front. With 250 queued and each batch accepted, finishBatch
    // goes on at once with 100 and then 50.
    const size_t count = std::min(queue_.size(), batchSize);

    std::optional<std::string> body;
    if (auto common = TelemetryWire::toJSON(commonProperties())) {
        nlohmann::json events = nlohmann::json::array();
        bool encodable = true;
        for (size_t i = 0; i < count && encodable; ++i) {
            auto record = TelemetryWire::toJSON(queue_[i]);
            if (record) {
                events.push_back(std::move(*record));
            } else {
                encodable = false;
            }
        }
        if (encodable) {
            (*common)["events"] = std::move(events);
            body = TelemetryWire::encode(*common);
        }
    }
    // One record that cannot be encoded costs its whole batch; left at the front, it would stop
    // each later flush at the same place. Records behind the batch wait for the next flush.
    if (!body) {
        logger_.error("Usage events not serializable; dropped %{public}ld",
                      {static_cast<long>(count)});
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(count));
        saveQueue();
        return;
    }

    // Set before the post, so that a flush called before the reply turns back at the top.
    batchInFlight_ = true;
    std::weak_ptr<Telemetry> weak = weak_from_this();
    // Copies of the records and not just their number, because an overflow in enqueue can erase
    // from the front meanwhile and shift the positions.
    std::vector<Record> sent(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(count));
    dependencies_.http->postJSON(eventsEndpoint(), std::move(*body), batchTimeout,
                                 [weak, sent = std::move(sent)](HttpResponse response) {
                                     // The result is handled on the main queue, whichever thread
                                     // the client calls back on.
                                     onMain(weak, [sent, response](Telemetry& self) {
                                         self.finishBatch(sent, response.status, response.error);
                                     });
                                 });
}

void Telemetry::finishBatch(const std::vector<Record>& sent, int status,
                            const std::optional<std::string>& error) {
    // Cleared on each outcome, and ahead of the flush at the end, which would otherwise return at
    // once.
    batchInFlight_ = false;
    const bool success = !error && status >= 200 && status <= 299;
    // A 400 is taken as final and its records are dropped. A 429, a 503, a redirect status or a
    // transport error is neither success nor refusal, so the records stay for a later try.
    const bool rejected = !error && status >= 400 && status <= 499 && status != 429;
    if (!success && !rejected) {
        logger_.notice("Usage events not sent: status=%ld %{public}s",
                       {static_cast<long>(status), error.value_or("")});
        return;
    }
    // The queue may have changed while the batch was under way (switching off empties it and
    // queues the opt-out record): exactly the records this batch carried go, nothing else.
    size_t removed = 0;
    for (const Record& record : sent) {
        auto found = std::find(queue_.begin(), queue_.end(), record);
        // Already gone through an overflow or switching off. It is not counted, so the logged
        // number can be smaller than the batch.
        if (found == queue_.end()) continue;
        queue_.erase(found);
        ++removed;
    }
    saveQueue();
    if (success) {
        logger_.info("Usage events sent: %{public}ld status=%ld",
                     {static_cast<long>(removed), static_cast<long>(status)});
    } else {
        // The server refused these records for good; they are gone, not delivered.
        logger_.notice("Usage events dropped: %{public}ld status=%ld",
                       {static_cast<long>(removed), static_cast<long>(status)});
    }
    // Works off a backlog of 20 or more without waiting for the timer. A failed send has returned
    // above, so it does not lead to an immediate resend.
    if (queue_.size() >= flushThreshold) flush();
}

void Telemetry::ping(Date now) {
    if (!isEnabled_ || !isAllowed() || inFlight_) return;
    // Comes before the day check, so an activation offers queued events even when today's ping has
    // already gone out.
    flush();
    const std::string day = dayString(now);
    std::string event = "first_launch";
    // The mark is set only after a success, so first_launch is repeated until one request gets
    // through.
    if (dependencies_.defaults && dependencies_.defaults->boolean(firstLaunchSentKey)) {
        event = "app_active";
        // Days are UTC days: after a ping sent at 23:59 UTC, another one at 00:01 passes this
        // test.
        if (dependencies_.defaults->string(lastActiveDayKey) == day) return;
    }
    auto common = TelemetryWire::toJSON(commonProperties());
    if (!common) return;
    (*common)["event"] = event;
    auto body = TelemetryWire::encode(*common);
    if (!body) return;

    // Set only once there is a body to send; the early returns above leave later pings free to
    // try.
    inFlight_ = true;
    std::weak_ptr<Telemetry> weak = weak_from_this();
    dependencies_.http->postJSON(
        endpoint_, std::move(*body), pingTimeout, [weak, event, day](HttpResponse response) {
            onMain(weak, [event, day, response](Telemetry& self) {
                self.finishPing(event, day, response.status, response.error);
            });
        });
}

void Telemetry::finishPing(const std::string& event, const std::string& day, int status,
                           const std::optional<std::string>& error) {
    inFlight_ = false;
    // Nothing is stored on failure, so the next activation or timer firing sends the same kind of
    // ping again.
    if (error || status < 200 || status > 299) {
        logger_.notice("%{public}s not sent: status=%ld %{public}s",
                       {event, static_cast<long>(status), error.value_or("")});
        return;
    }
    if (dependencies_.defaults) {
        if (event == "first_launch") dependencies_.defaults->set(firstLaunchSentKey, true);
        // Stores the day the ping was built for, not the day of the reply, so a reply after
        // midnight leaves the new day open. A first launch fills the day as well, and no
        // app_active follows on it.
        dependencies_.defaults->set(lastActiveDayKey, day);
    }
    logger_.info("%{public}s sent", {event});
}

void Telemetry::collectExtensionDays() {
    // Both stores are needed: the counts come from the shared suite, while the last day handled is
    // kept in the defaults.
    if (!isEnabled_ || !dependencies_.shared || !dependencies_.defaults) return;
    const Date now = clock().now();
    const auto lastDay = dependencies_.defaults->string(lastExtensionDayKey);
    const auto days = UsageCounters::completedDays(lastDay, now, *dependencies_.shared);
    for (const auto& [day, counts] : days) {
        PropertyValue::Dictionary properties{{"day", PropertyValue(day)}};
        for (auto key : UsageCounters::allKeys) {
            const char* name = UsageCounters::rawValue(key);
            auto it = counts.find(name);
            // A missing count is sent as 0, so each daily record has the same fields.
            properties[name] = PropertyValue(it == counts.end() ? int64_t{0} : it->second);
        }
        // The record carries noon of its own day as its time, not the moment of collection; a day
        // that does not parse falls back to now.
        enqueue("extension_daily", properties, parseDay(day).value_or(now), false);
    }
    // Moved on only after the records are queued, so stopping in between repeats days instead of
    // losing them. This relies on the newest day being last in the list.
    if (!days.empty()) dependencies_.defaults->set(lastExtensionDayKey, days.back().first);
}

bool Telemetry::onboardingHasBegun() const {
    // A supplied function takes precedence over the stored state; with neither it nor defaults the
    // answer is false.
    if (dependencies_.onboardingHasBegun) return dependencies_.onboardingHasBegun();
    return dependencies_.defaults && storedOnboardingHasBegun(*dependencies_.defaults);
}

void Telemetry::start() {
    if (started_) return;
    started_ = true;
    // Onboarding begun before the first statistics request means this is not a new user.
    if (dependencies_.defaults && !dependencies_.defaults->string(installIDKey) &&
        onboardingHasBegun())
        dependencies_.defaults->set(firstLaunchSentKey, true);
    // Has to follow the first-launch decision above, because this ping chooses its event by that
    // mark and creates the install ID.
    ping(clock().now());

    // The cast gives null without an application object or with a console one; then only the
    // timers drive the service.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        std::weak_ptr<Telemetry> weak = weak_from_this();
        // Leaving the active state (for inactive, hidden or suspended) counts once as resigning.
        auto wasActive =
            std::make_shared<bool>(application->applicationState() == Qt::ApplicationActive);
        // With the application as context the connection ends when it does, and the weak pointer
        // keeps the connection from holding the service.
        QObject::connect(
            application, &QGuiApplication::applicationStateChanged, application,
            [weak, wasActive](Qt::ApplicationState state) {
                const bool active = state == Qt::ApplicationActive;
                // Going from active to inactive to hidden gives one flush, at the first step.
                if (active == *wasActive) return;
                *wasActive = active;
                if (active) {
                    onMain(weak, [](Telemetry& self) { self.applicationDidBecomeActive(); });
                } else {
                    onMain(weak, [](Telemetry& self) { self.applicationWillResignActive(); });
                }
            });
    }
    // The first firing comes six hours from now, as the ping above covers the start. It lets a
    // program that runs on without a state change still report a new day.
    scheduleRepeating(activityInterval, [](Telemetry& self) { self.ping(self.clock().now()); });
    scheduleRepeating(flushInterval, [](Telemetry& self) { self.flush(); });
}

void Telemetry::applicationDidBecomeActive() {
    ping(clock().now());
}

void Telemetry::applicationWillResignActive() {
    flush();
}

// Each firing hands the action to the main queue and arms the next one a whole interval after the
// previous deadline, so the rhythm does not drift. The clock's thread only checks whether the
// service is gone; the service itself is touched on the main queue alone.
struct Telemetry::Repeater {
    std::weak_ptr<Telemetry> owner;
    std::shared_ptr<Clock> clock;
    MonotonicTime interval{};
    std::function<void(Telemetry&)> action;
    // Guards pending and cancelled, which the clock's callback and the owner's destructor can
    // reach from different threads.
    std::mutex lock;
    std::optional<Clock::TimerId> pending;
    bool cancelled = false;

    static void arm(const std::shared_ptr<Repeater>& self, MonotonicTime deadline) {
        // Held across schedule(), so cancel() sees the new timer's number or stops it from being
        // made. The clock must therefore not run the callback inside schedule(): it calls arm()
        // again, and the mutex is not recursive.
        std::lock_guard guard(self->lock);
        if (self->cancelled) return;
        self->pending = self->clock->schedule(deadline, [self, deadline] {
            if (self->owner.expired()) return;
            onMain(self->owner, self->action);
            // Counts from the deadline and not from the present time: with an interval of 600 s, a
            // timer due at 1000 and served at 1003 is next due at 1600.
            arm(self, deadline + self->interval);
        });
    }

    void cancel() {
        std::lock_guard guard(lock);
        // Cancelling the timer alone would not be enough: a callback that has already begun would
        // arm the next one, and this flag makes arm() refuse.
        cancelled = true;
        if (pending) clock->cancel(*pending);
    }
};

Telemetry::~Telemetry() {
    // The share retry needs no cancelling, since its block holds only a weak pointer and finds it
    // expired.
    for (auto& repeater : repeaters_) repeater->cancel();
}

void Telemetry::scheduleRepeating(double interval, std::function<void(Telemetry&)> action) {
    auto repeater = std::make_shared<Repeater>();
    // Needs a shared owner, so this cannot be called from the constructor: the pointer would be
    // empty and the chain would end at its first firing.
    repeater->owner = weak_from_this();
    repeater->clock = dependencies_.clock;
    repeater->interval = secondsToMonotonic(interval);
    repeater->action = std::move(action);
    Repeater::arm(repeater, dependencies_.clock->monotonicNow() + repeater->interval);
    repeaters_.push_back(std::move(repeater));
}

std::string dayString(Date date) {
    // Rounding down keeps times before 1970 on their day: -0.5 s becomes -1 and gives 1969-12-31,
    // where a bare cast would give 0 and 1970-01-01.
    const time_t seconds = static_cast<time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm civil{};
    gmtime_r(&seconds, &civil);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", civil.tm_year + 1900, civil.tm_mon + 1,
                  civil.tm_mday);
    return buffer;
}

std::optional<Date> parseDay(const std::string& day) {
    std::vector<int> numbers;
    size_t start = 0;
    while (start <= day.size()) {
        size_t end = day.find('-', start);
        if (end == std::string::npos) end = day.size();
        const std::string piece = day.substr(start, end - start);
        // The limit of nine digits keeps std::stoi within the range of int, so it cannot throw.
        if (!piece.empty() && piece.size() <= 9 &&
            piece.find_first_not_of("0123456789") == std::string::npos)
            numbers.push_back(std::stoi(piece));
        start = end + 1;
    }
    if (numbers.size() != 3) return std::nullopt;
    std::tm civil{};
    // std::tm counts years from 1900 and months from 0, so "2027-01-15" becomes 127, 0 and 15.
    civil.tm_year = numbers[0] - 1900;
    civil.tm_mon = numbers[1] - 1;
    civil.tm_mday = numbers[2];
    // Noon stays clear of the usual daylight-saving shifts around midnight; the -1 below lets
    // mktime work out whether summer time applies.
    civil.tm_hour = 12;
    civil.tm_isdst = -1;
    const time_t seconds = mktime(&civil);
    if (seconds == static_cast<time_t>(-1)) return std::nullopt;
    return Date::fromTimeIntervalSince1970(static_cast<double>(seconds));
}

std::string telemetryTimestamp(Date date) {
    // Rounds before splitting, so 1.9996 s becomes 2000 ms and prints as second 2 with .000
    // instead of a four-digit fraction.
    const long long totalMillis = std::llround(date.timeIntervalSince1970() * 1000.0);
    long long wholeSeconds = totalMillis / 1000;
    long long millis = totalMillis % 1000;
    // Division truncates towards zero, so -1 ms splits into 0 s and -1 ms; this turns it into -1 s
    // and 999 ms, printed as 23:59:59.999 on 1969-12-31.
    if (millis < 0) {
        millis += 1000;
        wholeSeconds -= 1;
    }
    const time_t seconds = static_cast<time_t>(wholeSeconds);
    std::tm civil{};
    gmtime_r(&seconds, &civil);
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                  civil.tm_year + 1900, civil.tm_mon + 1, civil.tm_mday, civil.tm_hour,
                  civil.tm_min, civil.tm_sec, static_cast<int>(millis));
    return buffer;
}

}  // namespace tolvane
