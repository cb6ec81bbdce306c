#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvane {

// A cooperative cancellation flag shared between a caller and the work it started. Waits on the
// dispatch layer end early when their token is cancelled.
class CancellationToken {
  public:
    CancellationToken();
    void cancel();
    bool isCancelled() const;
    // Runs `handler` when the token is cancelled (at once if it already is). Returns an id for
    // removeHandler().
    size_t onCancel(std::function<void()> handler);
    void removeHandler(size_t id);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tolvane
