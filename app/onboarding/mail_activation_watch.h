#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/setup/mail_link.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/liveness.h"

namespace tolvane {

// Tells when the mail client becomes the active application. The desktop announces no such
// event to other programs, so the watch asks the mail client, twice a second, whether its window
// is frontmost, and calls back on each change from "not frontmost" (or not running) to frontmost.
// The first answer only sets the starting point. Main queue only; nothing runs once it is gone.
class MailActivationWatch {
  public:
    static constexpr double checkInterval = 0.5;

    MailActivationWatch(std::shared_ptr<MailLink::MailClient> client, std::shared_ptr<Clock> clock,
                        std::function<void()> activated);
    ~MailActivationWatch();
    MailActivationWatch(const MailActivationWatch&) = delete;
    MailActivationWatch& operator=(const MailActivationWatch&) = delete;

    // One look at the mail client (the timer's work).
    void check();

  private:
    void schedule();

    std::shared_ptr<MailLink::MailClient> client_;
    std::shared_ptr<Clock> clock_;
    std::function<void()> activated_;
    Liveness liveness_;
    std::optional<Clock::TimerId> timer_;
    std::optional<bool> wasFrontmost_;
};

}  // namespace tolvane
