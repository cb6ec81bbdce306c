#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/mailclient/instance_protocol.h"
#include "platform/mailclient/mail_client_location.h"

namespace tolvane::mail_client {

// How another program (the application) finds and controls the running mail client: through its
// owner-only socket in $XDG_RUNTIME_DIR/tolvane-mail/. Every call makes one short connection and
// waits at most the time-out; none needs an event loop, and a server that belongs to another user
// is never spoken to. Not Qt, so any layer that may include it can use it.
class MailClientConnection {
  public:
    enum class QuitAnswer { accepted, refused, notRunning };

    // The mail client's program inside an installed tree, found beside the application bundle
    // (<prefix>/lib/tolvane/Tolvane.app → <prefix>/lib/tolvane/Mail.app/tolvane-mail); nothing
    // when it is not there or not executable. Never looked up through PATH.
    static std::optional<std::filesystem::path> programBesideApplication(
        const std::filesystem::path& applicationBundle);

    explicit MailClientConnection(std::string socketPath = MailClientLocation::instanceSocket(),
                                  double timeoutSeconds = 2.0);

    // The running instance's process id, start time, frontmost flag and window frame; nothing
    // when no instance answers.
    std::optional<InstanceProtocol::Info> info() const;
    bool isRunning() const { return info().has_value(); }
    // Hands files (made absolute here) to the instance, which lists and shows them and comes to
    // the front; with no files it only comes to the front. False when no instance took them;
    // `refusal` then holds the instance's reason when it answered (a file it cannot show).
    bool open(const std::vector<std::string>& files, std::string* refusal = nullptr) const;
    // Asks the instance to quit. It may refuse, and it may take its time after accepting: poll
    // isRunning() to see it go.
    QuitAnswer quit() const;

  private:
    std::optional<std::string> exchange(const std::string& request) const;

    std::string socketPath_;
    double timeoutSeconds_;
};

}  // namespace tolvane::mail_client
