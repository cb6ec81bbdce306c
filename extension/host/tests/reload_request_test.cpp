#include "extension/host/reload_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "decode_runtime_test_support.h"
#include "extension/host/shared_state.h"
#include "platform/foundation/logger.h"

namespace tolvane {
namespace {

// The mail client's side: counts reload requests and completes each one, with an error when told
// to, on a thread of its own as a host may.
class FakeHost final : public mailkit::ExtensionManager {
  public:
    void reloadVisibleMessages(ReloadCompletion completion) override {
        ++calls;
        std::optional<mailkit::MailKitError> error;
        if (failWith) error = mailkit::MailKitError{*failWith};
        std::thread([completion = std::move(completion), error] { completion(error); }).join();
    }
    std::atomic<int> calls{0};
    std::optional<std::string> failWith;
};

class ReloadRequestTest : public ::testing::Test {
  protected:
    ~ReloadRequestTest() override { ReloadRequest::install(nullptr); }

    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    std::shared_ptr<ReloadRequest::Host> lent = std::make_shared<ReloadRequest::Host>(host.get());
    int invalidations = 0;
    ReloadRequest request{lent, [this] { ++invalidations; }};
    LogCapture logs;
};

TEST_F(ReloadRequestTest, EachRequestIsLoggedAndSentToTheHost) {
    struct Case {
        std::function<void()> call;
        int invalidations;
    };
    const Case cases[] = {
        {[&] { request.request("options"); }, 1},  // invalidating unless told otherwise
        {[&] { request.request("background_finished", true); }, 1},
        {[&] { request.request("decode_gate:late_result", false); }, 0},
        {[&] { request.request("settings_changed", false); }, 0},
    };
    for (const Case& c : cases) {
        invalidations = 0;
        c.call();
        EXPECT_EQ(invalidations, c.invalidations);
    }
    EXPECT_EQ(host->calls, 4);
    std::vector<std::string> lines;
    for (const auto& record : logs.records()) {
        EXPECT_EQ(record.category, "Reload");
        EXPECT_EQ(record.level, LogLevel::defaultLevel);
        lines.push_back(record.message);
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{"reloadVisibleMessages requested (options)",
                                        "reloadVisibleMessages requested (background_finished)",
                                        "reloadVisibleMessages requested (decode_gate:late_result)",
                                        "reloadVisibleMessages requested (settings_changed)"}));
}

TEST_F(ReloadRequestTest, AFailedReloadIsLoggedOnceAndNothingElseHappens) {
    host->failWith = "no visible messages";
    request.request("options");
    request.request("options");  // two requests are two requests: nothing merges them
    EXPECT_EQ(host->calls, 2);
    EXPECT_EQ(invalidations, 2);
    auto failures = logs.matching("failed");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].message, "reloadVisibleMessages failed: no visible messages");
    EXPECT_EQ(failures[0].level, LogLevel::error);
}

TEST_F(ReloadRequestTest, TheInstalledRequestServesTheProcess) {
    ReloadRequest::install(std::make_shared<ReloadRequest>(lent, [this] { ++invalidations; }));
    ReloadRequest::requestReload("options");
    ReloadRequest::requestReload("decode_gate:late_result", false);
    EXPECT_EQ(host->calls, 2);
    EXPECT_EQ(invalidations, 1);

    // Without one there is no host to ask: logged as a failure, never a crash.
    ReloadRequest::install(nullptr);
    ReloadRequest::requestReload("options");
    EXPECT_EQ(host->calls, 2);
    EXPECT_EQ(logs.matching("reloadVisibleMessages failed: no mail client to ask").size(), 1u);
}

TEST_F(ReloadRequestTest, OnlyAnInvalidatingRequestMakesTheNextDecodeReadTheSettings) {
    std::atomic<int> loads{0};
    SharedState state(
        std::make_shared<FakeClock>(),
        [&] {
            ++loads;
            return TranslationSettings::defaultValue();
        },
        [](const std::string&, bool) {}, std::make_shared<decode_testing::ManualQueue>());
    ReloadRequest shared(lent, [&] { state.invalidateAll(); });
    state.settings().get();
    shared.request("decode_gate:late_result", false);
    state.settings().get();
    EXPECT_EQ(loads, 1);
    shared.request("options");
    state.settings().get();
    EXPECT_EQ(loads, 2);
}

// The mail client's side while it ends: a reload under way is held inside the manager until the
// test lets it go, and the manager notes any call that reaches it once it counts as destroyed.
class EndingHost final : public mailkit::ExtensionManager {
  public:
    void reloadVisibleMessages(ReloadCompletion) override {
        if (destroyed) ++callsAfterDestruction;
        ++calls;
        entered.set_value();
        release.get_future().wait();
        if (destroyed) ++callsAfterDestruction;
    }
    std::promise<void> entered, release;
    std::atomic<int> calls{0};
    std::atomic<bool> destroyed{false};
    std::atomic<int> callsAfterDestruction{0};
};

// Every call into the host (a settings-file watch, a background run that finished, the options
// popup, the change notification of stored choices, a late decode) arriving as the mail client
// ends: a call under way finishes before the manager is given back, and one that comes after finds
// no host.
TEST(ReloadRequestWhileTheHostEnds, EachCallUnderWayFinishesBeforeTheManagerGoesAndLaterOnesFail) {
    const std::pair<std::string, bool> reasons[] = {
        {"settings_changed", false},  {"background_finished", true},      {"options", true},
        {"overrides_changed", false}, {"decode_gate:late_result", false},
    };
    for (const auto& [reason, invalidate] : reasons) {
        SCOPED_TRACE(reason);
        LogCapture logs;
        auto manager = std::make_unique<EndingHost>();
        auto lent = std::make_shared<ReloadRequest::Host>(manager.get());
        ReloadRequest::install(std::make_shared<ReloadRequest>(lent, nullptr));
        std::thread plugIn([reason = reason, invalidate = invalidate] {
            ReloadRequest::requestReload(reason, invalidate);
        });
        manager->entered.get_future().wait();
        // The host ends: it takes the manager back, then destroys it.
        std::promise<void> waiting;
        std::thread host([&] {
            lent->takeBack([&](size_t) { waiting.set_value(); });
            ReloadRequest::install(nullptr);
            manager->destroyed = true;
        });
        waiting.get_future().wait();
        manager->release.set_value();
        host.join();
        plugIn.join();
        ReloadRequest::requestReload(reason, invalidate);
        EXPECT_EQ(manager->calls, 1);
        EXPECT_EQ(manager->callsAfterDestruction, 0);
        EXPECT_EQ(logs.matching("reloadVisibleMessages failed: no mail client to ask").size(), 1u);
    }
}

}  // namespace
}  // namespace tolvane
