// Run by hand, under ThreadSanitizer (the tsan preset):
//   build-tsan/extension/host/tolvane_host_tests --gtest_also_run_disabled_tests
//       --gtest_filter='*DecodeRuntimeStress*'
// Eight mail-client threads decode through one gate, trace and settings snapshot on the real
// clock, with invalidations and reload requests in between; every decode must be answered, every
// started work item must end and the gate must come back to no overdue decode.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "extension/host/decode_gate.h"
#include "extension/host/decode_trace.h"
#include "extension/host/reload_request.h"
#include "extension/host/shared_state.h"
#include "platform/foundation/logger.h"

namespace tolvane {
namespace {

// Completes each reload on a thread of the global queue, now and then with an error.
class BusyHost final : public mailkit::ExtensionManager {
  public:
    void reloadVisibleMessages(ReloadCompletion completion) override {
        bool fail = ++calls % 7 == 0;
        DispatchQueue::global(QoS::defaultClass)->async([completion = std::move(completion), fail] {
            completion(fail ? std::optional<mailkit::MailKitError>(mailkit::MailKitError{"busy"})
                            : std::nullopt);
        });
    }
    std::atomic<long> calls{0};
};

TEST(DecodeRuntimeStressTest, DISABLED_EightThreadsOfAThousandGatedDecodes) {
    constexpr int kThreads = 8;
    constexpr int kDecodesPerThread = 1000;
    auto started = std::chrono::steady_clock::now();

    // Ends the process if the run wedges: a deadlock must fail, not hang.
    std::mutex watchdogMutex;
    std::condition_variable watchdogWake;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(watchdogMutex);
        if (!watchdogWake.wait_for(lock, std::chrono::minutes(10), [&] { return done; })) {
            std::fprintf(stderr, "decode runtime stress test wedged\n");
            std::abort();
        }
    });

    LogCapture logs;  // keeps the many log lines off the terminal
    auto clock = Clock::makeReal();
    std::atomic<long> loads{0};
    auto state = std::make_shared<SharedState>(
        clock,
        [&] {
            auto settings = TranslationSettings::defaultValue();
            settings.version = ++loads;
            return settings;
        },
        [](const std::string& reason, bool invalidate) {
            ReloadRequest::requestReload(reason, invalidate);
        });
    auto host = std::make_shared<BusyHost>();
    ReloadRequest::install(std::make_shared<ReloadRequest>(
        std::make_shared<ReloadRequest::Host>(host.get()), [state] { state->invalidateAll(); }));
    DecodeTrace trace(clock);
    // The gate's times shrunk to milliseconds so that every rule is exercised many times.
    DecodeGate::Config config;
    config.budget = 0.002;
    config.processingBudget = 0.006;
    config.probeInterval = 0.010;
    config.lateReloadCooldown = 0.050;
    config.reloadCoalesce = 0.001;
    DecodeGate gate(clock, config);

    std::atomic<long> finished{0}, skipped{0}, timedOut{0}, workStarted{0}, workEnded{0};
    std::mutex endedMutex;
    std::condition_variable endedWake;

    auto mailThread = [&](int index) {
        std::mt19937 random(static_cast<unsigned>(index) * 7919u + 1u);
        std::uniform_int_distribution<int> lengthUs(0, 8000);
        std::uniform_int_distribution<int> dice(0, 99);
        for (int n = 0; n < kDecodesPerThread; ++n) {
            long bytes = 100 + n;
            int length = lengthUs(random);
            auto id = trace.begin(bytes);
            auto outcome = gate.run<std::optional<int>>(
                std::to_string(bytes) + "-" + std::to_string(index % 3),
                [&trace, id] { return trace.currentStep(id) == "process"; },
                [](const std::optional<int>& result) { return result.has_value(); },
                [&, id, length, n]() -> std::optional<int> {
                    ++workStarted;
                    trace.bind(id);
                    trace.step("settings");
                    auto settings = state->settings().get().settings;
                    trace.step("process");
                    std::this_thread::sleep_for(std::chrono::microseconds(length));
                    std::optional<int> result;
                    if (settings.enabled && n % 2 == 0) result = n;
                    trace.end(id, !result.has_value());
                    // Notified under the lock, so the test cannot end while this item still
                    // touches its variables.
                    std::lock_guard lock(endedMutex);
                    ++workEnded;
                    endedWake.notify_all();
                    return result;
                });
            switch (outcome.kind) {
                case DecodeGate::OutcomeKind::finished:
                    ++finished;
                    break;
                case DecodeGate::OutcomeKind::skipped:
                    trace.skipped(id, outcome.overdue);
                    ++skipped;
                    break;
                case DecodeGate::OutcomeKind::timedOut:
                    trace.markReturnedEarly(id, "deadline");
                    ++timedOut;
                    break;
            }
            int roll = dice(random);
            if (roll < 10) {
                state->invalidateAll();
            } else if (roll < 15) {
                ReloadRequest::requestReload("options");
            } else if (roll < 20) {
                ReloadRequest::requestReload("background_finished", false);
            } else if (roll < 25) {
                state->async([state] { state->settings().get(); });
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(mailThread, i);
    for (auto& thread : threads) thread.join();

    {
        std::unique_lock lock(endedMutex);
        EXPECT_TRUE(endedWake.wait_for(lock, std::chrono::minutes(2),
                                       [&] { return workEnded.load() == workStarted.load(); }));
    }
    // The last late result's bookkeeping runs right after its work; give it the gate's lock once.
    for (int i = 0; i < 1000 && gate.overdue() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    state->queue()->sync([] {});

    EXPECT_EQ(finished + skipped + timedOut, kThreads * kDecodesPerThread);
    EXPECT_EQ(gate.overdue(), 0);
    EXPECT_EQ(workStarted.load(), finished + timedOut);
    ReloadRequest::install(nullptr);

    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "decodes=%d finished=%ld skipped=%ld timedOut=%ld settingsLoads=%ld hostReloads=%ld "
        "seconds=%.1f\n",
        kThreads * kDecodesPerThread, finished.load(), skipped.load(), timedOut.load(),
        loads.load(), host->calls.load(), seconds);
    {
        std::lock_guard lock(watchdogMutex);
        done = true;
    }
    watchdogWake.notify_all();
    watchdog.join();
}

}  // namespace
}  // namespace tolvane
