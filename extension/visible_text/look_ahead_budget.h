#pragma once

#include <cstddef>

namespace tolvane {

// Bounds the look-ahead work of one walk over outside input. The pre test reads its whole block
// and the reply test 4000 characters after every rule; nested unterminated pre blocks or
// thousands of rules would make that quadratic. Well-formed mail stays far below the allowance
// (blocks do not overlap, rules are few); past it, the walk stops looking ahead and treats what
// it would have tested as not the sender's own text, leaving it untouched.
class LookAheadBudget {
  public:
    explicit LookAheadBudget(std::size_t inputBytes)
        : remaining_(kFloorBytes + kBytesPerInputByte * inputBytes) {}

    // Takes bytes of look-ahead from the allowance; false, and nothing taken, when it is short.
    bool spend(std::size_t bytes) {
        if (bytes > remaining_) return false;
        remaining_ -= bytes;
        return true;
    }
    // Records bytes already read (a walk whose length is known only afterwards).
    void charge(std::size_t bytes) { remaining_ -= bytes < remaining_ ? bytes : remaining_; }
    bool exhausted() const { return remaining_ == 0; }

  private:
    static constexpr std::size_t kFloorBytes = std::size_t{1} << 20;
    static constexpr std::size_t kBytesPerInputByte = 2;
    std::size_t remaining_;
};

}  // namespace tolvane
