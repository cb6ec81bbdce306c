#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLocalSocket;

namespace tolvane {

class LocalListener;

// What a second start of the application hands to the running one: links to open, or a reopen.
struct InstanceMessage {
    bool reopen = false;
    std::vector<std::string> urls;
    bool operator==(const InstanceMessage&) const = default;
};

// The one running instance of an application, reached over a local socket in the user's runtime
// folder. The socket file is the owner's only (0600, in a 0700 folder) and the server checks each
// peer's user id (SO_PEERCRED), so only the same user can hand anything over; it accepts only
// reopen and links of the given schemes, in a small, line-based message:
//   "tolvane-instance 1\n" then "reopen\n" and/or "open <url>\n" lines, then an empty line.
// The server answers "ok\n" or "refused\n".
namespace InstanceChannel {

inline constexpr size_t maxMessageBytes = 65536;
inline constexpr size_t maxURLs = 32;
inline constexpr size_t maxURLLength = 8192;

std::string encode(const InstanceMessage& message);
// None when the bytes are not one complete, well-formed message, or hold a link of another
// scheme (compared without regard to case), a control character or too much.
std::optional<InstanceMessage> decode(std::string_view bytes,
                                      const std::vector<std::string>& acceptedSchemes);

// $XDG_RUNTIME_DIR/tolvane/<identifier>.socket, else $XDG_STATE_HOME/tolvane/run/. The
// folder is created 0700. None when no folder can be made or the path would be too long.
std::optional<std::filesystem::path> socketPath(const std::string& identifier);

enum class HandOff { delivered, noInstance, refused };
// Hands `message` to the instance listening at `path` and waits up to `timeoutMs` for its answer.
HandOff send(const std::filesystem::path& path, const InstanceMessage& message, int timeoutMs);

}  // namespace InstanceChannel

// The running instance's side. Messages arrive on the Qt event loop's thread.
class InstanceServer : public QObject {
    Q_OBJECT

  public:
    InstanceServer(std::vector<std::string> acceptedSchemes,
                   std::function<void(const InstanceMessage&)> onMessage,
                   QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at `path`, replacing a stale socket file that no instance answers on. False (with
    // `error` set) when it cannot.
    bool listen(const std::filesystem::path& path, std::string* error = nullptr);
    bool isListening() const;
    // Where it listens, or listened last.
    std::filesystem::path path() const;
    // Stops listening and removes the socket file: the next start becomes the running instance.
    void close();

  private:
    void accept(QLocalSocket* socket);
    void read(QLocalSocket* socket);

    std::vector<std::string> schemes_;
    std::function<void(const InstanceMessage&)> onMessage_;
    LocalListener* listener_;
};

// The start-up decision, made under a lock so that two starts at once do not both become the
// running instance: hand the message to the running instance, or become it.
struct SingleInstanceClaim {
    enum class Role { primary, handedOff, refused, failed };
    Role role = Role::failed;
    std::string error;  // for refused and failed
};

SingleInstanceClaim claimSingleInstance(const std::filesystem::path& path,
                                        const InstanceMessage& messageForRunning,
                                        InstanceServer& server);

}  // namespace tolvane
