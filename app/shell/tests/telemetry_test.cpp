/*
 * Checks the usage-statistics service from end to end: the on/off switch and its copy for the
 * extension, the stored event queue, batches, the daily ping, the timers and the extension's day
 * counts. Events enter the queue through Analytics::track(), enqueue() or collectExtensionDays(),
 * and flush() sends them in batches whose reply status decides whether they leave the queue. Pings
 * travel separately and keep their own marks in the defaults. Loop tests share one fixture across
 * their rows, so they clear the stored keys that would carry over, and call make() again to have a
 * fresh service read the defaults.
 */
#include "app/shell/telemetry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/shell/analytics.h"
#include "app/shell/tests/telemetry_fixture.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/operating_system.h"
#include "shared/usage_counters.h"

namespace tolvane {
namespace {

using test_support::TelemetryFixture;

// Builds one day's entry for the counter table; a name given twice keeps its last count.
PropertyValue::Dictionary counts(std::initializer_list<std::pair<const char*, int64_t>> values) {
    PropertyValue::Dictionary result;
    for (const auto& [name, count] : values) result[name] = PropertyValue(count);
    return result;
}

class TelemetryTest : public TelemetryFixture {};

// With nothing stored the switch is on, and make() alone copies that to the shared suite. Nothing
// is queued, because no user changed anything.
TEST_F(TelemetryTest, ANewInstallationIsSwitchedOnAndTellsTheExtension) {
    make();
    EXPECT_TRUE(telemetry->isEnabled());
    EXPECT_EQ(shared->object(UsageCounters::enabledKey), PropertyValue(true));
    EXPECT_TRUE(telemetry->queue().empty());
}

// The shared suite's file cannot be used at start (it holds no settings, or a folder stands in its
// place): the switch is not there, and it reaches the file once the file reads again; a switch
// changed meanwhile arrives as it is then.
TEST_F(TelemetryTest, TheSwitchReachesTheSharedSuiteOnceItsFileReadsAgain) {
    // The two passes break the file in different ways: an unfinished JSON object, and a folder
    // where the file should be. In both the write has to be held back and tried again after each
    // shareRetryInterval.
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged" : "refused by the system");
        const auto file = shared->path();
        std::filesystem::remove_all(file);
        if (damaged) {
            std::ofstream(file) << "{";
        } else {
            std::filesystem::create_directory(file);
        }
        make();
        EXPECT_TRUE(telemetry->isSharePending());
        clock->advance(Telemetry::shareRetryInterval);
        MainQueue::drain();
        EXPECT_TRUE(telemetry->isSharePending()) << "still refused";
        // Changed while the copy is still pending: the retry has to write the value of that
        // moment, false, and not the true that was held back first.
        telemetry->setEnabled(false);

        std::filesystem::remove_all(file);
        std::ofstream(file) << R"({"other":1})";
        clock->advance(Telemetry::shareRetryInterval);
        MainQueue::drain();
        EXPECT_FALSE(telemetry->isSharePending());
        EXPECT_EQ(shared->object(UsageCounters::enabledKey), PropertyValue(false));
        EXPECT_EQ(shared->integer("other"), 1) << "the rest of the file is kept";
        settle();
        // Removes the stored off, so that the second pass starts switched on again like a new
        // installation.
        defaults->remove(Telemetry::enabledKey);
    }
}

// Integer 0 reads as a boolean and switches off. The strings "false" and "no" and the empty array
// do not, so they count as nothing stored and the default, on, applies.
TEST_F(TelemetryTest, TheStoredSwitchCountsOnlyWhenItReadsAsABoolean) {
    struct Case {
        PropertyValue stored;
        bool enabled;
    };
    const Case cases[] = {
        {PropertyValue(false), false},      {PropertyValue(true), true},
        {PropertyValue(int64_t{0}), false}, {PropertyValue("false"), true},
        {PropertyValue("no"), true},        {PropertyValue(PropertyValue::Array{}), true}};
    for (const auto& c : cases) {
        defaults->set(Telemetry::enabledKey, c.stored);
        make();
        EXPECT_EQ(telemetry->isEnabled(), c.enabled) << c.stored.toJSON().dump();
        EXPECT_EQ(shared->object(UsageCounters::enabledKey), PropertyValue(c.enabled));
    }
}

// One element that is not a dictionary costs the good record beside it too. The second half shows
// that the record itself was acceptable: alone in the array it loads, even with no entry but
// "event".
TEST_F(TelemetryTest, AQueueStoredInAnUnreadableFormIsDroppedWhole) {
    PropertyValue::Dictionary record{{"event", PropertyValue("x")}};
    defaults->set(Telemetry::queueKey, PropertyValue(PropertyValue::Array{PropertyValue(record),
                                                                          PropertyValue("junk")}));
    make();
    EXPECT_TRUE(telemetry->queue().empty());
    defaults->set(Telemetry::queueKey, PropertyValue(PropertyValue::Array{PropertyValue(record)}));
    make();
    EXPECT_EQ(telemetry->queue().size(), 1u);
}

TEST_F(TelemetryTest, RecordsHaveExactlyFourEntriesAndTheQueueSurvivesARelaunch) {
    make();
    clock->setNow(Date::fromTimeIntervalSince1970(1'800'000'000.123));
    Analytics::track("settings_changed", {{"setting", PropertyValue("banner")}});
    ASSERT_EQ(telemetry->queue().size(), 1u);
    const auto& record = telemetry->queue()[0];
    // The fourth entry, besides the three checked below, is "props".
    EXPECT_EQ(record.size(), 4u);
    EXPECT_EQ(record.at("event"), PropertyValue("settings_changed"));
    // The timestamp is in UTC with exactly three decimals, so the .123 set on the clock has to
    // survive.
    EXPECT_EQ(record.at("ts"), PropertyValue("2027-01-15T08:00:00.123Z"));
    const std::string uuid = *record.at("uuid").get<std::string>();
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens; the next check wants the digits
    // in lower case.
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(uuid.find_first_of("ABCDEF"), std::string::npos);
    // A second service on the same defaults stands for the relaunch and has to read the queue
    // back.
    make();
    EXPECT_EQ(queuedEvents(), std::vector<std::string>{"settings_changed"});
}

TEST_F(TelemetryTest, TheThreeHundredAndFirstRecordPushesOutTheOldest) {
    make(environment(AppInfo::Channel::local));  // nothing may be sent, so nothing leaves
    // Records e0 to e300 are 301 in number against a limit of 300, so only e0 goes. The stored
    // copy is held to the same limit.
    for (int i = 0; i < 301; ++i)
        telemetry->enqueue("e" + std::to_string(i), {}, clock->now(), false);
    ASSERT_EQ(telemetry->queue().size(), 300u);
    EXPECT_EQ(queuedEvents().front(), "e1");
    EXPECT_EQ(queuedEvents().back(), "e300");
    auto stored = defaults->object(Telemetry::queueKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->get<PropertyValue::Array>()->size(), 300u);
}

TEST_F(TelemetryTest, ABatchCarriesAtMostOneHundredRecordsAndTheRestFollowsAtOnce) {
    make();
    // Passing false as the last argument starts no batch by itself: the first one carries a full
    // hundred, where a flush at the twentieth record would have taken twenty.
    for (int i = 0; i < 150; ++i)
        telemetry->enqueue("e" + std::to_string(i), {}, clock->now(), false);
    telemetry->flush();
    settle();
    // The first wait may end between the two batches, with the second started only by the drain;
    // this one waits for that.
    settle();
    auto sent = batches();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["events"].size(), 100u);
    EXPECT_EQ(sent[0]["events"][0]["event"], "e0");
    EXPECT_EQ(sent[1]["events"].size(), 50u);
    EXPECT_EQ(sent[1]["events"][0]["event"], "e100");
    EXPECT_TRUE(telemetry->queue().empty());
    // An emptied queue removes its key instead of storing an empty array.
    EXPECT_FALSE(defaults->object(Telemetry::queueKey));
    // The body opens with the six common properties.
    for (const char* key : {"install_id", "app", "version", "build", "channel", "os"})
        EXPECT_TRUE(sent[0][key].is_string()) << key;
    EXPECT_EQ(sent[0]["app"], "tolvane");
    EXPECT_EQ(sent[0]["channel"], "direct");
    EXPECT_EQ(sent[0]["os"], OperatingSystem::versionNumbers(OperatingSystem::kernelRelease()))
        << "the running kernel's numbers, nothing made up";
    EXPECT_NE(sent[0]["os"], "0.0.0");
    // The six common properties and "events", with nothing else in the body.
    EXPECT_EQ(sent[0].size(), 7u);
}

// A reply of 2xx or 4xx settles the batch, since sending a refused batch again would not help. The
// exceptions are 429 and the 5xx codes, which speak of a passing state, so those records stay for
// a later flush.
TEST_F(TelemetryTest, TakenAndKeptBatchesFollowTheReplyStatus) {
    struct Case {
        int status;
        bool taken;
    };
    const Case cases[] = {{200, true},  {204, true},  {400, true}, {404, true},
                          {429, false}, {500, false}, {503, false}};
    for (const auto& c : cases) {
        // Kept records would add up across rows: after the 429 row three remain, and the 500 row
        // would then count six.
        defaults->remove(Telemetry::queueKey);
        make();
        for (int i = 0; i < 3; ++i) telemetry->enqueue("e", {}, clock->now(), false);
        batchStatuses = {c.status};
        telemetry->flush();
        settle();
        EXPECT_EQ(telemetry->queue().size(), c.taken ? 0u : 3u) << c.status;
    }
}

TEST_F(TelemetryTest, ATransportErrorKeepsTheBatch) {
    make();
    telemetry->enqueue("e", {}, clock->now(), false);
    // Stopped only after make(), which needs the server's URL. The failed request must still clear
    // the in-flight mark, or settle() would wait in vain.
    server.reset();  // nothing listens any more
    telemetry->flush();
    settle();
    EXPECT_EQ(telemetry->queue().size(), 1u);
}

// A 404 and a 200 both empty the queue, so only the log tells a loss from a delivery. The 503 at
// the end has a line of its own and gives no count.
TEST_F(TelemetryTest, ARejectedBatchIsLoggedAsDroppedNotAsSent) {
    LogCapture log;
    make();
    telemetry->enqueue("e", {}, clock->now(), false);
    batchStatuses = {404};
    telemetry->flush();
    settle();
    EXPECT_TRUE(telemetry->queue().empty());
    EXPECT_TRUE(log.matching("Usage events sent").empty());
    ASSERT_EQ(log.matching("Usage events dropped: 1 status=404").size(), 1u);

    telemetry->enqueue("e", {}, clock->now(), false);
    batchStatuses = {200};
    telemetry->flush();
    settle();
    EXPECT_EQ(log.matching("Usage events sent: 1 status=200").size(), 1u);

    telemetry->enqueue("e", {}, clock->now(), false);
    batchStatuses = {503};
    telemetry->flush();
    settle();
    EXPECT_EQ(log.matching("Usage events not sent: status=503").size(), 1u);
}

TEST_F(TelemetryTest, ABatchThatCannotBeEncodedIsDroppedWithAnError) {
    LogCapture log;
    make();
    // Neither record fits into JSON: it has no type for raw bytes, and the bytes 0xff and 0xfe
    // never occur in valid UTF-8. Keeping them would make each later flush fail in the same way
    // and block the records behind them.
    telemetry->enqueue("bad", {{"raw", PropertyValue(Data{1, 2})}}, clock->now(), false);
    telemetry->enqueue("bad", {{"text", PropertyValue(std::string("\xff\xfe"))}}, clock->now(),
                       false);
    telemetry->flush();
    // No settle() is needed, because the batch fails while it is being encoded and no request
    // begins.
    EXPECT_FALSE(telemetry->isBatchInFlight());
    EXPECT_TRUE(telemetry->queue().empty());
    EXPECT_EQ(log.matching("Usage events not serializable; dropped 2").size(), 1u);
}

// The gate looks at the channel first: a local build is held back, the other channels listed send.
// The force value opens a local build only when it is exactly "1", so "true" does not count.
TEST_F(TelemetryTest, ALocalBuildSendsNothingUnlessForcedWithExactlyOne) {
    struct Case {
        AppInfo::Channel channel;
        std::optional<std::string> force;
        bool sends;
    };
    const Case cases[] = {
        {AppInfo::Channel::local, std::nullopt, false},
        {AppInfo::Channel::local, "0", false},
        {AppInfo::Channel::local, "true", false},
        {AppInfo::Channel::local, "1", true},
        {AppInfo::Channel::appStore, std::nullopt, true},
        {AppInfo::Channel::testFlight, std::nullopt, true},
    };
    for (const auto& c : cases) {
        // Requests and queue are both emptied, as the last check asks only whether anything at all
        // arrived in this row.
        server->clearRequests();
        defaults->remove(Telemetry::queueKey);
        make(environment(c.channel, c.force));
        EXPECT_EQ(telemetry->isAllowed(), c.sends);
        // Tries the different ways to the network one after another, so that a closed gate is
        // shown to hold for tracking, direct queuing, the start and a flush.
        Analytics::track("feature_used");
        telemetry->enqueue("forced", {}, clock->now(), true);
        telemetry->start();
        telemetry->flush();
        settle();
        EXPECT_EQ(!server->requests().empty(), c.sends)
            << AppInfo::rawValue(c.channel) << " " << c.force.value_or("(unset)");
    }
}

TEST_F(TelemetryTest, AnalyticsRecordsNothingWhileSwitchedOffOrNotAllowed) {
    make(environment(AppInfo::Channel::local));
    Analytics::track("feature_used");
    EXPECT_TRUE(telemetry->queue().empty());
    // This service may send, so what stops the next event is the switch and no longer the gate.
    make();
    telemetry->setEnabled(false);
    settle();
    // Switching off queues and sends a record of its own, so the count is taken after that has
    // settled and then compared.
    const size_t before = telemetry->queue().size();
    Analytics::track("feature_used");
    EXPECT_EQ(telemetry->queue().size(), before);
    Analytics::setTelemetry(nullptr);
    Analytics::track("feature_used");  // no service: nothing, no crash
}

TEST_F(TelemetryTest, TwentyQueuedRecordsTriggerAFlush) {
    make();
    for (int i = 0; i < 19; ++i) Analytics::track("e");
    EXPECT_FALSE(telemetry->isBatchInFlight());
    // The twentieth record starts the batch inside the call itself, so the mark is set before the
    // event loop runs.
    Analytics::track("e");
    EXPECT_TRUE(telemetry->isBatchInFlight());
    settle();
    ASSERT_EQ(batches().size(), 1u);
    EXPECT_EQ(batches()[0]["events"].size(), 20u);
}

// Switching off discards the five queued events and the extension's counters and leaves one record
// saying so. That record may still be sent while the switch is off, and is tried again until a
// reply takes it.
TEST_F(TelemetryTest, SwitchingOffLeavesOnlyTheOptOutRecordAndSendsItUntilTaken) {
    UsageCounters::DayCounts unused;
    shared->set(UsageCounters::countersKey,
                PropertyValue(PropertyValue::Dictionary{
                    {"2027-01-10", PropertyValue(counts({{"translated", 2}}))}}));
    make();
    for (int i = 0; i < 5; ++i) Analytics::track("e");
    // Set before the switch is moved, because setEnabled(false) sends at once.
    batchStatuses = {503};
    telemetry->setEnabled(false);
    EXPECT_EQ(defaults->object(Telemetry::enabledKey), PropertyValue(false));
    EXPECT_EQ(shared->object(UsageCounters::enabledKey), PropertyValue(false));
    EXPECT_FALSE(shared->object(UsageCounters::countersKey));
    ASSERT_EQ(telemetry->queue().size(), 1u);
    EXPECT_EQ(telemetry->queue()[0].at("props"),
              PropertyValue(PropertyValue::Dictionary{{"enabled", PropertyValue(false)}}));
    settle();
    ASSERT_EQ(batches().size(), 1u);  // sent at once
    EXPECT_EQ(batches()[0]["events"][0]["event"], "usage_statistics_changed");
    EXPECT_EQ(telemetry->queue().size(), 1u);  // 503 keeps it

    batchStatuses = {200};
    telemetry->flush();  // later flushes look only at the gate, not the switch
    settle();
    EXPECT_EQ(batches().size(), 2u);
    EXPECT_TRUE(telemetry->queue().empty());

    // Nothing else is queued or pinged while off.
    telemetry->ping(clock->now());
    telemetry->flush();
    settle();
    // The two requests are the opt-out batch answered 503 and its repeat answered 200; the ping
    // and the last flush added none.
    EXPECT_EQ(server->requests().size(), 2u);
}

// The opt-out record is the last one an installation sends: a batch that was under way when the
// user switched off must not take it with it when it finishes.
TEST_F(TelemetryTest, ABatchFinishingAfterSwitchingOffKeepsTheOptOutRecord) {
    make();
    for (int i = 0; i < 5; ++i) Analytics::track("e");
    telemetry->flush();
    // The test depends on this: the five events have to be on their way before the switch is
    // moved. The opt-out record cannot start a batch of its own then and has to wait in the queue.
    ASSERT_TRUE(telemetry->isBatchInFlight());
    telemetry->setEnabled(false);
    ASSERT_EQ(queuedEvents(), std::vector<std::string>{"usage_statistics_changed"});
    settle();  // the five records are taken
    ASSERT_EQ(batches().size(), 1u);
    EXPECT_EQ(batches()[0]["events"].size(), 5u);
    // By now the queue holds one record where the batch carried five. Removing five from the front
    // on completion would take the opt-out record as well, so the sent records themselves have to
    // be matched.
    EXPECT_EQ(queuedEvents(), std::vector<std::string>{"usage_statistics_changed"})
        << "only the records that batch carried are removed";

    // The end of the first batch did not send the waiting record, as the single batch above shows;
    // a later flush does.
    telemetry->flush();
    settle();
    ASSERT_EQ(batches().size(), 2u);
    EXPECT_EQ(batches()[1]["events"][0]["event"], "usage_statistics_changed");
    EXPECT_TRUE(telemetry->queue().empty());
}

// The switch is already on by default, so this is no change. The key stays absent, and the
// installation goes on following the default instead of a stored choice.
TEST_F(TelemetryTest, AssigningTheCurrentValueWritesAndQueuesNothing) {
    make();
    telemetry->setEnabled(true);
    EXPECT_FALSE(defaults->object(Telemetry::enabledKey));
    EXPECT_TRUE(telemetry->queue().empty());
    EXPECT_FALSE(telemetry->isPingInFlight());
}

TEST_F(TelemetryTest, SwitchingOnQueuesTheChangeAndPings) {
    // Stored as off, so that setEnabled(true) is a real change.
    defaults->set(Telemetry::enabledKey, false);
    make();
    int observed = 0;
    // The weights reveal both the number of calls and their value: one call with true gives 1, a
    // call with false would add 100, and two calls with true would give 2.
    telemetry->addEnabledObserver([&](bool on) { observed += on ? 1 : 100; });
    // The refused batch shows that a failed flush does not hold back the ping.
    batchStatuses = {503};
    telemetry->setEnabled(true);
    EXPECT_EQ(observed, 1);
    EXPECT_EQ(shared->object(UsageCounters::enabledKey), PropertyValue(true));
    EXPECT_EQ(queuedEvents(), std::vector<std::string>{"usage_statistics_changed"});
    EXPECT_TRUE(telemetry->isPingInFlight());
    settle();
    ASSERT_EQ(pings().size(), 1u);
    EXPECT_EQ(pings()[0]["event"], "first_launch");
    ASSERT_EQ(batches().size(), 1u);  // the ping flushes first
    EXPECT_EQ(batches()[0]["events"][0]["props"]["enabled"], true);
}

// HTTPS is accepted for any host in this table, plain HTTP only for this computer, and other
// values fall back to the built-in endpoint. The scheme is compared without regard to case, yet
// the text is returned as written. The last row only begins like the loopback host, so the host
// has to be compared whole.
TEST_F(TelemetryTest, TheEndpointVariableIsTakenOnlyForHttpsOrThisComputer) {
    struct Case {
        std::optional<std::string> variable;
        std::string endpoint;
    };
    const std::string builtIn = Telemetry::builtInEndpoint;
    const Case cases[] = {
        {std::nullopt, builtIn},
        {"not a url", builtIn},
        {"", builtIn},
        {"http://stats.example.org/_e/app", builtIn},
        {"ftp://stats.example.org/x", builtIn},
        {"https://stats.example.org/_e/app", "https://stats.example.org/_e/app"},
        {"HTTPS://stats.example.org/", "HTTPS://stats.example.org/"},
        {"http://127.0.0.1:8080/t", "http://127.0.0.1:8080/t"},
        {"http://localhost/t", "http://localhost/t"},
        {"http://127.0.0.1.example.org/t", builtIn},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Telemetry::endpointFor(c.variable), c.endpoint) << c.variable.value_or("(unset)");

    auto env = environment();
    env.endpoint = "https://stats.example.org/_e/app";
    make(env);
    EXPECT_EQ(telemetry->eventsEndpoint(), "https://stats.example.org/_e/app/events");
    // Without an endpoint in the environment the service uses the built-in one; "/events" is
    // appended in either case.
    env.endpoint = std::nullopt;
    make(env);
    EXPECT_EQ(telemetry->eventsEndpoint(), "https://stats.tolvane.app/_e/app/events");
}

// The ID is read back from the defaults by the second service. Opting out does not remove it, so
// an installation keeps one identity.
TEST_F(TelemetryTest, TheInstallIDIsMadeOnceAndSurvivesSwitchingOff) {
    make();
    const std::string id = telemetry->installID();
    EXPECT_EQ(id.size(), 36u);
    telemetry->setEnabled(false);
    settle();
    make();
    EXPECT_EQ(telemetry->installID(), id);
}

// --- the daily ping ---

TEST_F(TelemetryTest, FirstLaunchIsSentUntilTakenThenOneAppActivePerUTCDay) {
    clock->setNow(Date::fromTimeIntervalSince1970(1'800'000'000.0));  // 2027-01-15 08:00 UTC
    make();
    // A ping is judged more strictly than a batch: 404 would take a batch off the queue, but here
    // it leaves both marks unset, so first_launch is due again.
    pingStatus = 404;
    telemetry->start();
    settle();
    ASSERT_EQ(pings().size(), 1u);
    EXPECT_EQ(pings()[0]["event"], "first_launch");
    EXPECT_EQ(pings()[0].size(), 7u);
    EXPECT_FALSE(defaults->object(Telemetry::firstLaunchSentKey));
    EXPECT_FALSE(defaults->object(Telemetry::lastActiveDayKey));

    pingStatus = 200;
    telemetry->applicationDidBecomeActive();
    settle();
    ASSERT_EQ(pings().size(), 2u);
    EXPECT_EQ(pings()[1]["event"], "first_launch");
    EXPECT_TRUE(defaults->boolean(Telemetry::firstLaunchSentKey));
    // A taken first_launch also counts as the activity of its day, so 2027-01-15 gets no
    // app_active on top.
    EXPECT_EQ(defaults->string(Telemetry::lastActiveDayKey), "2027-01-15");

    // The same UTC day sends no app_active, but every activation still flushes first.
    Analytics::track("e");
    telemetry->applicationDidBecomeActive();
    settle();
    EXPECT_EQ(pings().size(), 2u);
    EXPECT_EQ(batches().size(), 1u);

    // From 08:00, 16 hours and 60 seconds lead to 00:01 UTC on 2027-01-16, just past the change of
    // day.
    clock->setNow(Date::fromTimeIntervalSince1970(1'800'000'000.0 + 16 * 3600 + 60));  // 00:01
    telemetry->applicationDidBecomeActive();
    settle();
    ASSERT_EQ(pings().size(), 3u);
    EXPECT_EQ(pings()[2]["event"], "app_active");
    EXPECT_EQ(defaults->string(Telemetry::lastActiveDayKey), "2027-01-16");
    telemetry->applicationDidBecomeActive();
    settle();
    EXPECT_EQ(pings().size(), 3u);
}

TEST_F(TelemetryTest, AnAppActiveAnswered429IsSentAgainAtTheNextTrigger) {
    // Marks first_launch as done, so that the ping is an app_active.
    defaults->set(Telemetry::firstLaunchSentKey, true);
    make();
    pingStatus = 429;
    telemetry->ping(clock->now());
    settle();
    // The day is stored only once the ping is taken. Stored on sending, it would suppress the
    // second attempt on the same day.
    EXPECT_FALSE(defaults->object(Telemetry::lastActiveDayKey));
    pingStatus = 200;
    telemetry->ping(clock->now());
    settle();
    ASSERT_EQ(pings().size(), 2u);
    EXPECT_EQ(pings()[1]["event"], "app_active");
    EXPECT_TRUE(defaults->object(Telemetry::lastActiveDayKey));
}

// The second call is dropped, not put off: after the first has finished no other ping follows.
TEST_F(TelemetryTest, APingIsNotSentWhileAnotherIsInFlight) {
    make();
    telemetry->ping(clock->now());
    telemetry->ping(clock->now());
    settle();
    EXPECT_EQ(pings().size(), 1u);
}

// A started onboarding with no install ID shows that the application was in use before it sent
// anything, so calling this the first launch would be false.
TEST_F(TelemetryTest, OnboardingBegunBeforeTheFirstRequestMeansNoFirstLaunch) {
    const std::string state =
        R"({"step":"languages","requestedLanguages":[],"startedAt":790000000.5})";
    // The onboarding state is kept as the bytes of a JSON text, not as a dictionary.
    defaults->set("TolvaneOnboarding.State", PropertyValue(Data(state.begin(), state.end())));
    make();
    telemetry->start();
    settle();
    ASSERT_EQ(pings().size(), 1u);
    EXPECT_EQ(pings()[0]["event"], "app_active");
}

TEST_F(TelemetryTest, TheFirstLaunchRuleLeavesOtherInstallationsAlone) {
    struct Case {
        const char* state;
        bool withInstallID;
        const char* event;
    };
    // An onboarding with a start or end date makes the installation an older one, but only without
    // an install ID. With an ID, as in the second row, first_launch is still owed. The third row
    // has a date too, but its unknown step makes the state unreadable, so it proves nothing.
    const Case cases[] = {
        {R"({"step":"welcome","requestedLanguages":[]})", false, "first_launch"},
        {R"({"step":"done","requestedLanguages":[],"completedAt":1})", true, "first_launch"},
        {R"({"step":"bogus","requestedLanguages":[],"startedAt":1})", false, "first_launch"},
        {R"({"step":"done","requestedLanguages":[],"completedAt":1})", false, "app_active"},
    };
    for (const auto& c : cases) {
        server->clearRequests();
        // Each row decides anew, so neither the mark nor an ID made by the row before may remain.
        defaults->remove(Telemetry::firstLaunchSentKey);
        defaults->remove(Telemetry::installIDKey);
        if (c.withInstallID) defaults->set(Telemetry::installIDKey, "kept-id");
        std::string state = c.state;
        defaults->set("TolvaneOnboarding.State", PropertyValue(Data(state.begin(), state.end())));
        make();
        // With 500 no ping is taken, so no active day is stored. A day stored by the first rows
        // would silence the app_active of the last one, as the clock stands still.
        pingStatus = 500;
        telemetry->start();
        settle();
        ASSERT_EQ(pings().size(), 1u);
        EXPECT_EQ(pings()[0]["event"], c.event) << c.state;
    }
}

TEST_F(TelemetryTest, TimersFlushEvery600SecondsAndPingEvery21600OnFakeTime) {
    defaults->set(Telemetry::firstLaunchSentKey, true);
    make();
    telemetry->start();
    settle();
    ASSERT_EQ(pings().size(), 1u);
    Analytics::track("e");
    // At 599 seconds the flush timer must not have fired; the one second more completes the 600.
    clock->advance(599);
    MainQueue::drain();
    EXPECT_FALSE(telemetry->isBatchInFlight());
    clock->advance(1);
    MainQueue::drain();
    EXPECT_TRUE(telemetry->isBatchInFlight());
    settle();
    EXPECT_EQ(batches().size(), 1u);

    // A new UTC day, then the 21,600 s timer: one app_active.
    clock->setNow(clock->now().addingTimeInterval(86'400));
    // The 600 seconds already advanced count towards the ping period, and 21,000 more complete the
    // 21,600. The clock then shows 14:00 on 2027-01-16.
    clock->advance(21'600 - 600);
    settle();
    EXPECT_EQ(pings().size(), 2u);
    // The rhythm continues: three more flush periods send nothing new (empty queue), another
    // 21,600 s on the same day pings nothing.
    clock->advance(21'600);
    // It is now 20:00 on the same UTC day, so the timer finds the day already reported.
    settle();
    EXPECT_EQ(pings().size(), 2u);
}

TEST_F(TelemetryTest, FinishedExtensionDaysBecomeEventsOnceInDayOrder) {
    // A day's event is stamped with local noon, so the zone is fixed to make the expected
    // timestamps certain; tzset() makes the C library read the variable again.
    home.setEnvironment("TZ", "UTC");
    tzset();
    clock->setNow(Date::fromTimeIntervalSince1970(1'800'000'000.0));  // 2027-01-15
    PropertyValue::Dictionary table{
        {"2027-01-12", PropertyValue(counts({{"translated", 3}, {"failed", 1}}))},
        {"2027-01-13", PropertyValue(counts({{"samples", 7}}))},
        {"2027-01-14", PropertyValue(counts({{"deadline", 2}, {"skipped", 4}}))},
        {"2027-01-15", PropertyValue(counts({{"translated", 9}}))},
    };
    shared->set(UsageCounters::countersKey, PropertyValue(table));
    make();
    telemetry->collectExtensionDays();
    // Three events for four days: 2027-01-15 is the current day and its counts may still grow, so
    // it waits.
    ASSERT_EQ(queuedEvents(),
              (std::vector<std::string>{"extension_daily", "extension_daily", "extension_daily"}));
    const auto& first = telemetry->queue()[0];
    // Noon of the day counted, not the time of collecting, which is 08:00 three days later.
    EXPECT_EQ(first.at("ts"), PropertyValue("2027-01-12T12:00:00.000Z"));
    // Counters missing from a day's entry are sent as 0, so the event has the same set of
    // properties whatever was counted.
    PropertyValue::Dictionary expected{
        {"day", PropertyValue("2027-01-12")},   {"translated", PropertyValue(int64_t{3})},
        {"samples", PropertyValue(int64_t{0})}, {"deadline", PropertyValue(int64_t{0})},
        {"skipped", PropertyValue(int64_t{0})}, {"failed", PropertyValue(int64_t{1})}};
    EXPECT_EQ(first.at("props"), PropertyValue(expected));
    EXPECT_EQ(defaults->string(Telemetry::lastExtensionDayKey), "2027-01-14");

    // Counts added to a reported day are never sent again.
    table["2027-01-14"] = PropertyValue(counts({{"deadline", 5}}));
    shared->set(UsageCounters::countersKey, PropertyValue(table));
    // The last reported day is 2027-01-14, so a changed entry for that day is no longer looked at,
    // and the queue stays at three.
    telemetry->collectExtensionDays();
    EXPECT_EQ(telemetry->queue().size(), 3u);
}

TEST_F(TelemetryTest, AnUnparseableDayIsStillReportedAtTheCurrentTime) {
    clock->setNow(Date::fromTimeIntervalSince1970(1'800'000'000.0));
    // A key of only two parts names no day, so there is no noon to stamp it with, and the clock's
    // time is used instead. The counts are not lost.
    shared->set(UsageCounters::countersKey,
                PropertyValue(PropertyValue::Dictionary{
                    {"2027-01", PropertyValue(counts({{"translated", 1}}))}}));
    make();
    telemetry->collectExtensionDays();
    ASSERT_EQ(telemetry->queue().size(), 1u);
    EXPECT_EQ(telemetry->queue()[0].at("ts"), PropertyValue("2027-01-15T08:00:00.000Z"));
}

// The two helpers use different calendars: dayString() goes by UTC, whatever the local zone is,
// while parseDay() gives noon in the local zone.
TEST(TelemetryDays, DayStringIsTheUTCDayAndParseDayIsLocalNoon) {
    test_support::TemporaryHome home;
    // In the POSIX form of TZ the sign counts westwards, so -2 lies east of UTC.
    home.setEnvironment("TZ", "XXX-2");  // two hours east of UTC
    tzset();
    // 00:30 local on 2027-01-15 is 22:30 UTC on the 14th.
    EXPECT_EQ(dayString(Date::fromTimeIntervalSince1970(1'800'000'000.0 - 9 * 3600 - 1800)),
              "2027-01-14");
    EXPECT_EQ(dayString(Date::fromTimeIntervalSince1970(1'800'000'000.0)), "2027-01-15");
    auto noon = parseDay("2026-03-07");
    ASSERT_TRUE(noon);
    // 1772884800 is 12:00 UTC on 2026-03-07. Noon in this zone comes two hours earlier, at 10:00
    // UTC.
    EXPECT_EQ(noon->timeIntervalSince1970(), 1772884800.0 - 2 * 3600);  // 12:00 at UTC+2
    struct Case {
        const char* text;
        bool parses;
    };
    // The rows fit one rule: split at the hyphens, skip parts that are not numbers, and require
    // exactly three numbers. The "x" and the empty part are skipped and leave three, "0x" is
    // skipped and leaves two, and the row with a trailing "-01" has four.
    const Case cases[] = {{"2026-03", false},     {"", false},           {"2026-03-07-01", false},
                          {"x-2026-03-07", true}, {"2026--03-07", true}, {"2026-03-0x", false}};
    for (const auto& c : cases) EXPECT_EQ(parseDay(c.text).has_value(), c.parses) << c.text;
    // The zone belongs to the whole process, so it is taken back and read again before other tests
    // use local time.
    home.setEnvironment("TZ", std::nullopt);
    tzset();
}

}  // namespace
}  // namespace tolvane
