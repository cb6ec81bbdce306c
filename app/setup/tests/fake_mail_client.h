/*
 * Stands in for the mail client that MailLink controls: a test sets the public switches, MailLink
 * calls the methods, and the counters and lists record what it asked. An accepted quit takes
 * effect only through later info() calls, which count down and then turn running off; a launch
 * that works turns it on again.
 */
#pragma once

#include <string>
#include <vector>

#include "app/setup/mail_link.h"

namespace tolvane::test_support {

// A mail client that runs, quits and starts as the test says, without a process.
class FakeMailClient : public MailLink::MailClient {
  public:
    bool running = true;
    double startTime = 1'700'000'000.5;
    QuitAnswer quitAnswer = QuitAnswer::accepted;
    int runningChecksBeforeGone = 0;  // after an accepted quit: how many checks still see it
    bool launchWorks = true;
    bool openWorks = true;

    int quitRequests = 0;
    int infoRequests = 0;
    std::vector<std::vector<std::string>> launches;
    std::vector<std::vector<std::string>> opens;

    std::optional<mail_client::InstanceProtocol::Info> info() const override {
        // The interface makes this method const, yet each look has to be counted and may end the
        // client.
        auto* self = const_cast<FakeMailClient*>(this);
        ++self->infoRequests;
        if (running && quitting_) {
            // With a count of 2, two looks after the quit still see the client and the third finds
            // it gone.
            if (self->runningChecksBeforeGone == 0) {
                self->running = false;
            } else {
                --self->runningChecksBeforeGone;
            }
        }
        if (!running) return std::nullopt;
        mail_client::InstanceProtocol::Info info;
        info.identifier = MailLink::mailIdentifier;
        info.processIdentifier = 42;
        info.startTime = startTime;
        return info;
    }
    QuitAnswer quit() override {
        ++quitRequests;
        if (!running) return QuitAnswer::notRunning;
        if (quitAnswer == QuitAnswer::accepted) quitting_ = true;
        return quitAnswer;
    }
    bool launch(const std::vector<std::string>& files) override {
        launches.push_back(files);
        if (launchWorks) {
            running = true;
            // Without this the new instance would vanish at the next info() call.
            quitting_ = false;
        }
        return launchWorks;
    }
    bool open(const std::vector<std::string>& files) override {
        opens.push_back(files);
        return running && openWorks;
    }

  private:
    bool quitting_ = false;
};

}  // namespace tolvane::test_support
