#pragma once

#include <string>

#include "platform/foundation/dispatch.h"

namespace tolvane::test_support {

// Runs every item at once on the thread that submits it, so work handed to a queue has ended when
// the call returns (timers fired by FakeClock::advance thus run on the test's thread).
class InlineQueue final : public DispatchQueue {
  public:
    const std::string& label() const override { return label_; }
    QoS qos() const override { return QoS::utility; }
    void async(Work work) override { work(); }
    void sync(Work work) override { work(); }

  private:
    std::string label_ = "app.tolvane.test.inline";
};

}  // namespace tolvane::test_support
