#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"
#include "platform/mailclient/mail_client_connection.h"
#include "platform/mailclient/mail_client_location.h"

namespace tolvane {

// The application's one place for facts about the mail client and for quitting and reopening it.
// The mail client loads the extension when it starts, so an extension updated while the client was
// open keeps running the old version until the client restarts.
namespace MailLink {

// The mail client's fixed identifier; it is found by this alone, never by a window title or PATH.
inline constexpr const char* mailIdentifier = mail_client::MailClientLocation::kIdentifier;
inline constexpr int restartPolls = 40;
inline constexpr double restartPollInterval = 0.25;

// What MailLink needs of the mail client. The real one speaks to the client's owner-only control
// socket and starts the program found beside the application bundle.
class MailClient {
  public:
    using QuitAnswer = mail_client::MailClientConnection::QuitAnswer;
    virtual ~MailClient() = default;
    // The running client's facts; nothing when none runs or it is not the mail client.
    virtual std::optional<mail_client::InstanceProtocol::Info> info() const = 0;
    virtual QuitAnswer quit() = 0;
    // Starts the program with these files, each one argument; false when it cannot be started.
    virtual bool launch(const std::vector<std::string>& files) = 0;
    // Hands files to the running client; false when none took them.
    virtual bool open(const std::vector<std::string>& files) = 0;
};

// The real mail client: its socket in $XDG_RUNTIME_DIR, its program beside `applicationBundle`.
std::unique_ptr<MailClient> makeMailClient(const std::filesystem::path& applicationBundle);

std::optional<Date> mailLaunchDate(const MailClient& client);
bool isMailRunning(const MailClient& client);

// The later of the bundle folder's creation (birth) and modification dates; nothing when neither
// can be read.
std::optional<Date> installDate(const std::filesystem::path& applicationBundle);
// installDate() of the application bundle, worked out once per process.
std::optional<Date> appInstallDate();

// True exactly when the client started and the extension was last seen strictly before the
// install date; false when any of the three is missing.
bool needsRestart(std::optional<Date> mailLaunch, std::optional<Date> install,
                  std::optional<Date> lastSeen);

enum class RestartOutcome {
    restarted,     // quit (or was not running) and was started again
    refused,       // the client refused to quit; left running
    stillRunning,  // still running after 40 polls 0.25 s apart; left running
    reopenFailed,  // it quit (or was not running) but could not be started again
};
// "restarted" for restarted; every other outcome needs the user, who is asked to open or quit the
// mail client by hand.
inline bool succeeded(RestartOutcome outcome) {
    return outcome == RestartOutcome::restarted;
}
const char* resultKey(RestartOutcome outcome);  // "restarted" or "needs_user"

// Quits the mail client politely and starts it again. Runs on the main queue: the polls wait on
// `clock` without blocking it; `done` is called there once. `client` must outlive the restart.
void restartMail(MailClient& client, std::shared_ptr<Clock> clock,
                 std::function<void(RestartOutcome)> done);

}  // namespace MailLink
}  // namespace tolvane
