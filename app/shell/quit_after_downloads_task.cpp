/*
 * Waits until downloads end or a deadline passes, then quits the application unless a main window
 * is visible or the policy is no longer regular. check() schedules itself again while downloads
 * run and otherwise hands over to finish() after a further delay, and finish() records the
 * outcome. Scheduled steps reach the main queue through after(), which drops them once the outcome
 * is no longer waiting.
 */
#include "app/shell/quit_after_downloads_task.h"

#include "app/shell/shell_log.h"
#include "platform/foundation/main_queue.h"

namespace tolvane {

std::shared_ptr<QuitAfterDownloadsTask> QuitAfterDownloadsTask::start(std::shared_ptr<Clock> clock,
                                                                      double stallInterval,
                                                                      Hooks hooks) {
    std::shared_ptr<QuitAfterDownloadsTask> task(
        new QuitAfterDownloadsTask(std::move(clock), stallInterval, std::move(hooks)));
    // The deadline is on the monotonic clock, so a change of the wall clock cannot stretch or cut
    // the wait.
    task->deadline_ = task->clock_->monotonicNow() + secondsToMonotonic(task->stallInterval_);
    // The first check runs here and not in the constructor, because after() needs
    // weak_from_this(), which is empty until a shared pointer owns the task.
    task->check();
    return task;
}

QuitAfterDownloadsTask::QuitAfterDownloadsTask(std::shared_ptr<Clock> clock, double stallInterval,
                                               Hooks hooks)
    : clock_(std::move(clock)), stallInterval_(stallInterval), hooks_(std::move(hooks)) {}

QuitAfterDownloadsTask::~QuitAfterDownloadsTask() {
    if (timer_) clock_->cancel(*timer_);
}

void QuitAfterDownloadsTask::cancel() {
    if (outcome_ != Outcome::waiting) return;
    outcome_ = Outcome::cancelled;
    if (timer_) clock_->cancel(*timer_);
    timer_.reset();
}

void QuitAfterDownloadsTask::after(double seconds, void (QuitAfterDownloadsTask::*step)()) {
    std::weak_ptr<QuitAfterDownloadsTask> weak = weak_from_this();
    // The timer holds a weak pointer, so it does not keep the task alive. The outcome is tested on
    // the main queue because cancel() may run after the timer fired but before the step does.
    timer_ = clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(seconds), [weak, step] {
        MainQueue::queue()->async([weak, step] {
            auto task = weak.lock();
            if (!task || task->outcome_ != Outcome::waiting) return;
            task->timer_.reset();
            ((*task).*step)();
        });
    });
}

void QuitAfterDownloadsTask::check() {
    const bool downloading = hooks_.anyDownloading && hooks_.anyDownloading();
    // The deadline is fixed at the start and progress does not extend it: with an interval of 60
    // and a download that does not end, the checks stop at the first one 60 seconds or more after
    // the start.
    if (downloading && clock_->monotonicNow() < deadline_) {
        after(checkInterval, &QuitAfterDownloadsTask::check);
        return;
    }
    after(tailInterval, &QuitAfterDownloadsTask::finish);
}

void QuitAfterDownloadsTask::finish() {
    // Missing hooks do not hold up quitting: without a window hook no window is assumed, and
    // without a policy hook a regular policy.
    if (hooks_.hasVisibleMainWindow && hooks_.hasVisibleMainWindow()) {
        outcome_ = Outcome::windowOpened;
        return;
    }
    if (hooks_.isRegularPolicy && !hooks_.isRegularPolicy()) {
        outcome_ = Outcome::policyChanged;
        return;
    }
    // Set before terminate(), so a cancel() made during the shutdown finds the task decided and
    // changes nothing.
    outcome_ = Outcome::quit;
    deepLinkLog().info("Downloads finished after the window closed: quitting");
    if (hooks_.terminate) hooks_.terminate();
}

}  // namespace tolvane
