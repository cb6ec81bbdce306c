#include "app/onboarding/mail_activation_watch.h"

#include "platform/foundation/main_queue.h"

namespace tolvane {

MailActivationWatch::MailActivationWatch(std::shared_ptr<MailLink::MailClient> client,
                                         std::shared_ptr<Clock> clock,
                                         std::function<void()> activated)
    : client_(std::move(client)),
      clock_(clock ? std::move(clock) : Clock::shared()),
      activated_(std::move(activated)),
      self_(std::make_shared<MailActivationWatch*>(this)) {
    check();
    schedule();
}

MailActivationWatch::~MailActivationWatch() {
    *self_ = nullptr;
    if (timer_) clock_->cancel(*timer_);
}

void MailActivationWatch::schedule() {
    std::weak_ptr<MailActivationWatch*> weak = self_;
    timer_ = clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(checkInterval), [weak] {
        MainQueue::queue()->async([weak] {
            auto self = weak.lock();
            if (!self || !*self) return;
            (*self)->schedule();
            (*self)->check();
        });
    });
}

void MailActivationWatch::check() {
    auto info = client_ ? client_->info() : std::nullopt;
    const bool frontmost = info && info->frontmost;
    const bool becameActive = wasFrontmost_ && !*wasFrontmost_ && frontmost;
    wasFrontmost_ = frontmost;
    if (becameActive && activated_) activated_();
}

}  // namespace tolvane
