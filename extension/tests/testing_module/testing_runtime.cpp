// The runtime of the test build of the plug-in: the shipped entry and decode path, on a fake
// clock and a scripted translation service that the test drives through the tolvane_testing_
// functions below. Only this test module has them; the shipped module has no way to swap its
// engines.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "extension/module_runtime.h"
#include "extension/tests/testing_module/testing_controls.h"
#include "platform/foundation/clock.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/testing/fake_translation_service.h"

namespace tolvane {

namespace {

// Fake time that knows which timers are waiting, so a test can move it on exactly when the
// decode has begun the wait it means.
class TestingClock final : public Clock {
  public:
    Date now() const override { return fake_.now(); }
    MonotonicTime monotonicNow() const override { return fake_.monotonicNow(); }

    TimerId schedule(MonotonicTime deadline, std::function<void()> fire) override {
        // The timer may fire on another thread before schedule() returns, or at once here.
        auto entry = std::make_shared<Entry>();
        auto wrapped = [this, entry, fire = std::move(fire)] {
            {
                std::lock_guard lock(mutex_);
                entry->fired = true;
                pending_.erase(entry->id);
            }
            changed_.notify_all();
            fire();
        };
        const TimerId id = fake_.schedule(deadline, std::move(wrapped));
        {
            std::lock_guard lock(mutex_);
            entry->id = id;
            if (!entry->fired) pending_[id] = deadline;
        }
        changed_.notify_all();
        return id;
    }

    bool cancel(TimerId id) override {
        forget(id);
        return fake_.cancel(id);
    }

    void advance(double seconds) { fake_.advance(seconds); }

    // Waits (real time, bounded) until a timer falls due `seconds` from now.
    bool waitForTimer(double seconds) {
        const MonotonicTime wanted = secondsToMonotonic(seconds);
        const MonotonicTime slack = std::chrono::milliseconds(1);
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
            const MonotonicTime now = fake_.monotonicNow();
            for (const auto& [id, deadline] : pending_) {
                const MonotonicTime delay = deadline - now;
                if (delay > wanted - slack && delay < wanted + slack) return true;
            }
            return false;
        });
    }

  private:
    struct Entry {
        TimerId id = 0;
        bool fired = false;
    };

    void forget(TimerId id) {
        {
            std::lock_guard lock(mutex_);
            pending_.erase(id);
        }
        changed_.notify_all();
    }

    FakeClock fake_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<TimerId, MonotonicTime> pending_;
};

std::shared_ptr<TestingClock> testingClock() {
    static auto clock = std::make_shared<TestingClock>();
    return clock;
}

std::shared_ptr<testing::FakeTranslationService> testingService() {
    static auto service = [] {
        auto made = std::make_shared<testing::FakeTranslationService>(testingClock());
        made->setDefaultStatus(LanguageAvailability::Status::installed);
        // The shipped engine's languages and routes, so the lists are those a user sees.
        made->setCatalogue(std::make_shared<ApertiumTranslationService>());
        return made;
    }();
    return service;
}

}  // namespace

namespace ModuleRuntime {

std::shared_ptr<const ExtensionRuntime> make() {
    Clock::setShared(testingClock());
    TranslationService::setShared(testingService());
    return ExtensionRuntime::makeProcess(optionsPopup());
}

}  // namespace ModuleRuntime
}  // namespace tolvane

extern "C" {

void tolvane_testing_hold_translations(int hold) {
    tolvane::testingService()->setHold(hold != 0);
}

void tolvane_testing_release_translations() {
    tolvane::testingService()->release();
}

int tolvane_testing_wait_for_timer(double seconds) {
    return tolvane::testingClock()->waitForTimer(seconds) ? 1 : 0;
}

void tolvane_testing_advance_clock(double seconds) {
    tolvane::testingClock()->advance(seconds);
}

long tolvane_testing_translation_batches() {
    return static_cast<long>(tolvane::testingService()->batches().size());
}

}  // extern "C"
