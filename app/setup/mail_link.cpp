/*
 * Reads when the mail client started, compares that with the application's install date, and quits
 * and reopens the client. All questions go through the MailClient interface, so the restart logic
 * never touches the connection itself. A restart is a chain of main queue steps sharing one
 * Restart: ask to quit, poll until the client is gone, launch. Each path through the chain ends in
 * a call of `done`.
 */
#include "app/setup/mail_link.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QProcess>
#include <QStringList>

#include "platform/foundation/bundle.h"
#include "platform/foundation/main_queue.h"

namespace tolvane::MailLink {
namespace {

class ConnectedMailClient : public MailClient {
  public:
    explicit ConnectedMailClient(std::filesystem::path applicationBundle)
        : applicationBundle_(std::move(applicationBundle)) {}

    std::optional<mail_client::InstanceProtocol::Info> info() const override {
        auto info = connection().info();
        // An instance with another identifier counts as none, so quit() and open(), which ask here
        // first, send it nothing.
        if (!info || info->identifier != mailIdentifier) return std::nullopt;
        return info;
    }
    QuitAnswer quit() override {
        if (!info()) return QuitAnswer::notRunning;
        return connection().quit();
    }
    bool open(const std::vector<std::string>& files) override {
        return info().has_value() && connection().open(files);
    }
    bool launch(const std::vector<std::string>& files) override {
        auto program =
            mail_client::MailClientConnection::programBesideApplication(applicationBundle_);
        if (!program) return false;
        // An argument vector, no shell: a file name is always one argument. Detached, so the
        // client outlives the application and leaves no zombie behind.
        QStringList arguments;
        // By the usual convention "--" ends the options, so a file name that begins with a dash is
        // still read as a file.
        if (!files.empty()) arguments << QStringLiteral("--");
        for (const auto& file : files) arguments << QString::fromStdString(file);
        return QProcess::startDetached(QString::fromStdString(program->string()), arguments);
    }

  private:
    mail_client::MailClientConnection connection() const {
        return mail_client::MailClientConnection();
    }
    std::filesystem::path applicationBundle_;
};

// Kept alive by the queued closures, which each hold a shared_ptr to it; `client` is only
// referenced, not owned.
struct Restart {
    MailClient& client;
    std::shared_ptr<Clock> clock;
    std::function<void(RestartOutcome)> done;
    int pollsLeft = restartPolls;
};

void reopen(const std::shared_ptr<Restart>& restart) {
    // Success means that the launch worked; nothing here waits for the new client to answer.
    restart->done(restart->client.launch({}) ? RestartOutcome::restarted
                                             : RestartOutcome::reopenFailed);
}

void poll(const std::shared_ptr<Restart>& restart) {
    // The first poll runs without a wait, so with 40 polls this last look comes after 40 waits of
    // 0.25 s, about 10 s in.
    if (restart->pollsLeft == 0) {
        if (isMailRunning(restart->client)) {
            restart->done(RestartOutcome::stillRunning);
        } else {
            reopen(restart);
        }
        return;
    }
    --restart->pollsLeft;
    if (!isMailRunning(restart->client)) {
        // Gone: the remaining polls pass at once.
        restart->pollsLeft = 0;
        // Goes straight to the last look, which asks once more: a client that has come back
        // meanwhile gives stillRunning instead of a second launch.
        poll(restart);
        return;
    }
    MainQueue::queue()->after(
        restartPollInterval, [restart] { poll(restart); }, restart->clock);
}

}  // namespace

std::unique_ptr<MailClient> makeMailClient(const std::filesystem::path& applicationBundle) {
    return std::make_unique<ConnectedMailClient>(applicationBundle);
}

std::optional<Date> mailLaunchDate(const MailClient& client) {
    auto info = client.info();
    // Without a positive start time there is no date, and isMailRunning() then says false too.
    if (!info || info->startTime <= 0) return std::nullopt;
    return Date::fromTimeIntervalSince1970(info->startTime);
}

bool isMailRunning(const MailClient& client) {
    return mailLaunchDate(client).has_value();
}

std::optional<Date> installDate(const std::filesystem::path& applicationBundle) {
    struct statx facts {};
    if (statx(AT_FDCWD, applicationBundle.c_str(), 0, STATX_BTIME | STATX_MTIME, &facts) != 0) {
        return std::nullopt;
    }
    auto toDate = [](const statx_timestamp& stamp) {
        return Date::fromTimeIntervalSince1970(static_cast<double>(stamp.tv_sec) +
                                               stamp.tv_nsec / 1e9);
    };
    std::optional<Date> created;
    std::optional<Date> modified;
    // Not every file system records a birth time; the mask tells which fields were really filled
    // in.
    if (facts.stx_mask & STATX_BTIME) created = toDate(facts.stx_btime);
    if (facts.stx_mask & STATX_MTIME) modified = toDate(facts.stx_mtime);
    if (!created) return modified;
    if (!modified) return created;
    // Unpacking can restore an old modification date, so the later one counts: created at 200 and
    // modified at 150 gives 200.
    return *created > *modified ? created : modified;
}

std::optional<Date> appInstallDate() {
    // A missing date is kept as well, and a bundle replaced while the process runs is not noticed.
    static const std::optional<Date> date = installDate(Bundle::application().bundlePath());
    return date;
}

bool needsRestart(std::optional<Date> mailLaunch, std::optional<Date> install,
                  std::optional<Date> lastSeen) {
    if (!mailLaunch || !install || !lastSeen) return false;
    // With an install at 100, a launch at 90 and a last sighting at 95 give true; a sighting at
    // 100 or a launch at 110 gives false.
    return *mailLaunch < *install && *lastSeen < *install;
}

const char* resultKey(RestartOutcome outcome) {
    return succeeded(outcome) ? "restarted" : "needs_user";
}

void restartMail(MailClient& client, std::shared_ptr<Clock> clock,
                 std::function<void(RestartOutcome)> done) {
    auto restart = std::make_shared<Restart>(Restart{client, std::move(clock), std::move(done)});
    MainQueue::queue()->async([restart] {
        if (!isMailRunning(restart->client)) {
            reopen(restart);
            return;
        }
        switch (restart->client.quit()) {
            case MailClient::QuitAnswer::refused:
                restart->done(RestartOutcome::refused);
                return;
            // The client can end between the check above and quit(); there is then nothing to wait
            // for.
            case MailClient::QuitAnswer::notRunning:
                reopen(restart);
                return;
            case MailClient::QuitAnswer::accepted:
                poll(restart);
                return;
        }
    });
}

}  // namespace tolvane::MailLink
