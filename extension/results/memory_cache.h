#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace tolvane {

// A thread-safe in-memory cache from text to shared values with a count limit. When a new key
// would pass the limit, the entry used least recently leaves; callers never rely on an entry
// staying.
template <typename Value>
class MemoryCache {
  public:
    explicit MemoryCache(std::size_t countLimit) : countLimit_(countLimit) {}

    std::shared_ptr<Value> object(const std::string& key) {
        std::lock_guard guard(lock_);
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }

    void setObject(std::shared_ptr<Value> value, const std::string& key) {
        std::lock_guard guard(lock_);
        auto it = index_.find(key);
        if (it != index_.end()) {
            it->second->second = std::move(value);
            order_.splice(order_.begin(), order_, it->second);
            return;
        }
        order_.emplace_front(key, std::move(value));
        index_[key] = order_.begin();
        while (countLimit_ > 0 && order_.size() > countLimit_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

    void removeObject(const std::string& key) {
        std::lock_guard guard(lock_);
        auto it = index_.find(key);
        if (it == index_.end()) return;
        order_.erase(it->second);
        index_.erase(it);
    }

    void removeAllObjects() {
        std::lock_guard guard(lock_);
        index_.clear();
        order_.clear();
    }

    std::size_t count() const {
        std::lock_guard guard(lock_);
        return order_.size();
    }

  private:
    using Order = std::list<std::pair<std::string, std::shared_ptr<Value>>>;

    const std::size_t countLimit_;
    mutable std::mutex lock_;
    Order order_;  // most recently used first
    std::unordered_map<std::string, typename Order::iterator> index_;
};

}  // namespace tolvane
