#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace tolvane {

// SIGTERM, SIGHUP and SIGINT (a session's logout, a closed terminal, Ctrl+C) end the program
// through its orderly end, as Quit does, instead of killing it where it stands: what the user just
// chose is written, the work and the processes it started end within their bound.
//
// The handlers only write the signal's number to a pipe (all a signal handler may safely do); the
// event loop reads it and runs `quit` on its own thread: the program's Quit path. One object at a
// time. The handlers stay once it is gone, so a signal that comes while the program ends after its
// event loop (in `ProcessEnd::finish`) is taken and changes nothing: the end is already under way.
class EndSignals : public QObject {
    Q_OBJECT
  public:
    // The signals it takes, in the order they are named in logs.
    static constexpr int kSignals[] = {15 /*SIGTERM*/, 1 /*SIGHUP*/, 2 /*SIGINT*/};

    // Installs the handlers; `quit` runs on this object's thread for each signal that comes.
    explicit EndSignals(std::function<void(int signal)> quit, QObject* parent = nullptr);
    ~EndSignals() override;

  private:
    void readSignals();

    std::function<void(int)> quit_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tolvane
