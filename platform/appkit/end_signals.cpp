#include "platform/appkit/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/logger.h"

namespace tolvane {

namespace {

const Logger& signalLog() {
    static const auto* logger = new Logger("app.tolvane.appkit", "EndSignals");
    return *logger;
}

// The pipe from the handlers to the event loop: made once and never closed, since a signal may
// come at any moment until the process is gone.
int pipeEnds[2] = {-1, -1};

void onSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: with the pipe full, the signals already in it end the program all the same.
    [[maybe_unused]] auto written = ::write(pipeEnds[1], &number, 1);
    errno = saved;
}

bool installHandlers() {
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalLog().error("Cannot take the end signals: pipe failed: %{public}s",
                          {std::string(std::strerror(errno))});
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : EndSignals::kSignals) ::sigaction(signal, &action, nullptr);
    return true;
}

}  // namespace

EndSignals::EndSignals(std::function<void(int)> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {
    static_assert(SIGTERM == 15 && SIGHUP == 1 && SIGINT == 2);
    if (!installHandlers()) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignals(); });
}

EndSignals::~EndSignals() = default;

void EndSignals::readSignals() {
    unsigned char numbers[16];
    ssize_t count = 0;
    while ((count = ::read(pipeEnds[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            const int signal = numbers[i];
            signalLog().notice("Ending on %{public}s, as Quit does",
                               {std::string("SIG") + sigabbrev_np(signal)});
            if (quit_) quit_(signal);
        }
    }
}

}  // namespace tolvane
