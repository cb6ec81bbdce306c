/*
 * Polls the mail client through a timer that renews itself and compares each answer with the one
 * before. The constructor takes the first look at once, so later ticks have something to compare
 * with.
 */
#include "app/onboarding/mail_activation_watch.h"

#include "platform/foundation/main_queue.h"
#include "platform/foundation/required.h"

namespace tolvane {

MailActivationWatch::MailActivationWatch(std::shared_ptr<MailLink::MailClient> client,
                                         std::shared_ptr<Clock> clock,
                                         std::function<void()> activated)
    : client_(std::move(client)),
      clock_(required(std::move(clock), "MailActivationWatch clock")),
      activated_(std::move(activated)) {
    check();
    schedule();
}

MailActivationWatch::~MailActivationWatch() {
    // Comes before the cancel because a fired timer may already have queued its tick on the main
    // queue, where cancelling cannot reach it.
    liveness_.end();
    if (timer_) clock_->cancel(*timer_);
}

void MailActivationWatch::schedule() {
    auto tick = liveness_.guard([this] {
        schedule();
        check();
    });
    timer_ = clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(checkInterval),
                              [tick] { MainQueue::queue()->async(tick); });
}

void MailActivationWatch::check() {
    auto info = client_ ? client_->info() : std::nullopt;
    const bool frontmost = info && info->frontmost;
    // Answers of none, false, true, true call back once, at the third look.
    const bool becameActive = wasFrontmost_ && !*wasFrontmost_ && frontmost;
    wasFrontmost_ = frontmost;
    if (becameActive && activated_) activated_();
}

}  // namespace tolvane
