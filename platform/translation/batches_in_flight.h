#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/cancellation.h"
#include "platform/translation/translation_session.h"

namespace tolvane {

// The batches a service's sessions are translating, so that the same texts are never translated
// twice at once: a caller that gave up at its deadline may leave its batch running until the
// engine notices, and the attempt that takes the message over (in the background, say) then
// waits for that batch to end instead of doing the same work beside it.
class BatchesInFlight {
  public:
    // A batch's place among those in flight, held until it is destroyed.
    class Place {
      public:
        Place(Place&& other) noexcept;
        Place& operator=(Place&&) = delete;
        ~Place();

      private:
        friend class BatchesInFlight;
        struct State;
        Place(std::shared_ptr<State> state, std::size_t key);
        std::shared_ptr<State> state_;
        std::size_t key_;
    };

    BatchesInFlight();

    // What tells two batches apart: the languages and every text, in order. Two batches with the
    // same key are taken for the same work (two different ones that share a key only wait for
    // each other).
    static std::size_t key(const std::string& source, const std::string& target,
                           const std::vector<TranslationSession::Request>& requests);

    // Waits until no batch with this key is in flight, then takes its place. None when `cancel`
    // fired first.
    std::optional<Place> enter(std::size_t key, const CancellationToken* cancel);

    // Observation for tests: waits (real time, bounded) until `count` callers wait in enter().
    bool waitForWaiting(std::size_t count, std::chrono::milliseconds limit) const;

  private:
    std::shared_ptr<Place::State> state_;
};

}  // namespace tolvane
