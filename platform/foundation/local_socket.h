#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// The calling end of one short exchange with a server of our own on a local (AF_UNIX) stream
// socket: the application handing a start to its running instance, or asking "Mail" for its state.
// Nothing here needs an event loop; every wait ends at the deadline given when connecting, so a
// server that stalls never holds the caller longer than that.
class LocalConnection {
  public:
    using Deadline = std::chrono::steady_clock::time_point;

    enum class State {
        connected,
        noListener,  // no socket file, a file nobody listens on, or no way to reach it
        timedOut,    // a server is there but did not take the connection before the deadline
        otherUser,   // the process that listens there runs as another user: never spoken to
    };

    // Connects to the socket file at `path` and checks with SO_PEERCRED that the listening
    // process runs as `owner`. While the server's queue of waiting connections is full, it waits
    // for room until `deadline`.
    LocalConnection(const std::filesystem::path& path, uid_t owner, Deadline deadline);
    ~LocalConnection();
    LocalConnection(const LocalConnection&) = delete;
    LocalConnection& operator=(const LocalConnection&) = delete;

    State state() const { return state_; }
    bool connected() const { return state_ == State::connected; }

    // Writes all of `bytes`; false when not connected, the server went or the deadline passed.
    bool send(std::string_view bytes);
    // The next line without its "\n"; none when not connected, the server closes or the deadline
    // passes before one is whole, or more than `maxBytes` arrive without one.
    std::optional<std::string> receiveLine(size_t maxBytes);

  private:
    bool waitFor(short events) const;

    int fd_ = -1;
    Deadline deadline_;
    State state_ = State::noListener;
    std::string received_;
};

}  // namespace tolvane
