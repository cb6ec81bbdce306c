#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

#include "extension/host/decode_gate.h"
#include "extension/host/decode_trace.h"
#include "extension/host/extension_runtime.h"
#include "extension/host/my_mail_extension.h"
#include "extension/host/shared_state.h"
#include "extension/host/tests/decode_runtime_test_support.h"
#include "platform/foundation/testing/child_processes.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

// Reached from the exit handler and the background run, after the test's own objects are gone.
std::promise<void>* const releaseRun = new std::promise<void>();
std::promise<void>* const runFinished = new std::promise<void>();

// Runs while the process exits, after the destructors of every static object made later than its
// registration: lets the background run go on and waits until it has stored its result.
void finishTheRunWhileExiting() {
    releaseRun->set_value();
    runFinished->get_future().wait_for(std::chrono::seconds(30));
}

// The process's runtime, as the plug-in's entry makes it, with a pipeline that holds its run until
// the process exits.
std::shared_ptr<const ExtensionRuntime> runtimeWithAHeldRun() {
    auto clock = Clock::shared();
    auto runtime = std::make_shared<ExtensionRuntime>();
    runtime->clock = clock;
    runtime->sharedState = std::make_shared<SharedState>(
        clock, [] { return TranslationSettings::defaultValue(); }, [](const std::string&, bool) {},
        std::make_shared<decode_testing::InlineQueue>());
    runtime->trace = std::make_shared<DecodeTrace>(clock);
    runtime->gate =
        std::make_shared<DecodeGate>(clock, DecodeGate::Config{}, [](const std::string&) {});
    runtime->cache =
        std::shared_ptr<TranslationCache>(&TranslationCache::shared(), [](TranslationCache*) {});
    runtime->background = BackgroundTranslations::create(
        *runtime->cache,
        [](const std::string& data, const std::optional<TranslationOverride>&,
           const TranslationSettings&) {
            releaseRun->get_future().wait();
            MimeProcessingResult result = MimeProcessingResult::unchanged(data + " translated");
            result.translationPlan = TranslationPolicy::Plan::translate("es", "es");
            result.outcome = PipelineOutcome::Kind::translated;
            return result;
        },
        [] { runFinished->set_value(); }, nullptr, clock);
    return runtime;
}

// A background translation still running when the mail client quits finishes into the process's
// cache and runtime, which must still be there (the sanitizers report any use after they went).
TEST(ProcessExit, ABackgroundTranslationInFlightAtExitFinishesSafely) {
    test_support::TemporaryHome home;
    EXPECT_EQ(test_support::runChildProcess("QuitsWithABackgroundTranslationInFlight"), 0);
}

TEST(ChildProcess, QuitsWithABackgroundTranslationInFlight) {
    CHILD_PROCESS_ONLY();
    // Registered before the cache and the runtime exist, so it runs after they would be destroyed.
    std::atexit(finishTheRunWhileExiting);
    std::shared_ptr<const ExtensionRuntime> runtime;
    MyMailExtension extension([&] {
        runtime = runtimeWithAHeldRun();
        return runtime;
    });
    ASSERT_TRUE(runtime);
    runtime->background->start("From: a\r\n\r\nHola\r\n", "m#1", "signature", "es", std::nullopt,
                               TranslationSettings::defaultValue());
    EXPECT_TRUE(runtime->background->runningSource("m#1", "signature"));
}

}  // namespace
}  // namespace tolvane
