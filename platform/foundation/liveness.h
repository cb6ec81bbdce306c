#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace tolvane {

// Lets work queued for later find out whether the object that queued it is still there, so that a
// timer, a reply or a queued step does nothing once its owner is gone.
//
// The owner keeps a `Liveness` member and hands out `token()`, or wraps a callback with `guard()`.
// A token reads alive until the owner calls `end()` or the member is destroyed, whichever comes
// first. An owner whose destructor body can run pending work (cancelling a timer, dropping a
// queue) calls `end()` first, since its members outlive that body.
//
// Threads: tokens may be copied, kept and checked on any thread, and a check never races with
// `end()` or the destruction in a harmful way. An answer of "alive" only holds while the callback
// runs when the check is made on the thread that destroys the owner: the main queue for models and
// widgets. A callback that fires elsewhere (a clock's timer thread, a worker) hops to that queue
// first and checks there. A QObject that Qt owns uses `QPointer` instead.
class Liveness {
  public:
    class Token {
      public:
        bool alive() const { return state_->load(std::memory_order_acquire); }
        explicit operator bool() const { return alive(); }

      private:
        friend class Liveness;
        explicit Token(std::shared_ptr<const std::atomic<bool>> state) : state_(std::move(state)) {}
        std::shared_ptr<const std::atomic<bool>> state_;
    };

    Liveness() = default;
    ~Liveness() { end(); }
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;

    Token token() const { return Token(state_); }

    // `callback` with the same arguments, run only while the owner is alive; it returns nothing.
    template <typename Callback>
    auto guard(Callback callback) const {
        return [token = token(), callback = std::move(callback)](auto&&... arguments) mutable {
            if (token) callback(std::forward<decltype(arguments)>(arguments)...);
        };
    }

    // Every token reads gone from now on.
    void end() { state_->store(false, std::memory_order_release); }

  private:
    std::shared_ptr<std::atomic<bool>> state_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace tolvane
