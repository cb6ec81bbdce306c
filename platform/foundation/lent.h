#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tolvane {

// An object that its owner lends for a while (a host's manager lent to the plug-in it loaded), used
// from any thread, and taken back before the owner destroys it.
//
// Every use goes through `use()`, which runs the call only while the object is lent and counts it
// as under way. `takeBack()` refuses every later use and waits for those under way, so once it
// returns nothing reaches the object any more and its owner may destroy it. A use made on the
// thread that takes the object back (a call into the owner that takes it back itself) is not
// waited for: it would wait for itself.
template <class Object>
class Lent {
  public:
    explicit Lent(Object* object) : object_(object) {}
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;

    // Runs `call(object)` and returns true while the object is lent; false, without calling, once
    // it was taken back (or none was lent).
    template <class Call>
    bool use(Call&& call) {
        Object* object = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!object_) return false;
            object = object_;
            users_.push_back(std::this_thread::get_id());
        }
        struct Leave {
            Lent* lent;
            ~Leave() { lent->leave(); }
        } leave{this};
        std::forward<Call>(call)(*object);
        return true;
    }

    // Refuses later uses and waits for those under way on other threads; `beforeWaiting` is told
    // how many there are when there are any (to log why the caller waits). Returns that number.
    template <class BeforeWaiting = void (*)(size_t)>
    size_t takeBack(BeforeWaiting beforeWaiting = [](size_t) {}) {
        std::unique_lock lock(mutex_);
        object_ = nullptr;
        const auto self = std::this_thread::get_id();
        const auto othersUnderWay = [&] {
            size_t count = 0;
            for (const auto& user : users_) count += user == self ? 0 : 1;
            return count;
        };
        const size_t waited = othersUnderWay();
        if (waited > 0) beforeWaiting(waited);
        changed_.wait(lock, [&] { return othersUnderWay() == 0; });
        return waited;
    }

    bool lent() const {
        std::lock_guard lock(mutex_);
        return object_ != nullptr;
    }

  private:
    void leave() {
        std::lock_guard lock(mutex_);
        const auto self = std::this_thread::get_id();
        for (auto user = users_.begin(); user != users_.end(); ++user) {
            if (*user == self) {
                users_.erase(user);
                break;
            }
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Object* object_;
    std::vector<std::thread::id> users_;  // one entry per use under way
};

}  // namespace tolvane
