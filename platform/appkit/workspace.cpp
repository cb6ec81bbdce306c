/*
 * Hands links and files to xdg-open or gio, starts programs, and lists the user's processes from
 * /proc. A target is checked first, a link by isOpenableURL() and a file by its existence, and
 * then goes one of two ways. openWithDesktop() starts the opener detached and knows only whether
 * it started; runOpener() keeps it as a child process and tells a callback how it ended. The
 * second way needs a running Qt event loop, which delivers the process's signals and the timer.
 * The table of bundle identifiers is shared by the whole process behind a mutex.
 */
#include "platform/appkit/workspace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/appkit/application.h"
#include "platform/foundation/bundle.h"

namespace tolvane {

namespace {

// Guards the table that identifiers() returns. That function takes no lock itself, so a caller
// holds this one for as long as it uses the reference or an iterator into the table.
std::mutex identifiersMutex;

std::map<std::string, std::string>& identifiers() {
    static std::map<std::string, std::string> table = {{"Tolvane", "app.tolvane.mac"}};
    return table;
}

QStringList toQt(const std::vector<std::string>& arguments) {
    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    return list;
}

// Seconds since 1970 at which the system booted, from /proc/stat.
std::optional<double> bootTime() {
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        if (line.rfind("btime ", 0) == 0) {
            try {
                // Skips the six characters of "btime ", so "btime 1700000000" gives 1700000000.
                // Text that is no number makes std::stod throw, and the boot time is then simply
                // unknown.
                return std::stod(line.substr(6));
            } catch (...) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// The start time of a process, in clock ticks after boot (field 22 of /proc/<pid>/stat).
std::optional<unsigned long long> startTicks(const std::filesystem::path& processFolder) {
    std::ifstream stat(processFolder / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');  // the command name may hold spaces and parentheses
    // A stat file that could not be read, as when the process has just ended, leaves the text
    // empty and ends here.
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // After the name: state is field 3, start time field 22.
    for (int index = 3; index <= 22; ++index) {
        // Each read overwrites the one before, so after twenty of them `field` holds field 22. A
        // text with fewer fields gives no value.
        if (!(fields >> field)) return std::nullopt;
    }
    try {
        return std::stoull(field);
    } catch (...) {
        return std::nullopt;
    }
}

// Tells an opener's outcome once: its end, its failure to start or its patience running out,
// whichever comes first.
class OpenerOutcome {
  public:
    explicit OpenerOutcome(Workspace::OpenOutcome done) : done_(std::move(done)) {}
    void opened() {
        if (auto done = take()) done(std::nullopt);
    }
    void failed(const std::string& problem) {
        if (auto done = take()) done(problem);
    }

  private:
    // The swap leaves done_ empty before the callback runs, so a later outcome finds nothing to
    // call, and neither does one set off by the callback itself.
    Workspace::OpenOutcome take() {
        Workspace::OpenOutcome done;
        done.swap(done_);
        return done;
    }
    Workspace::OpenOutcome done_;
};

}  // namespace

bool isOpenableURL(const std::string& url) {
    if (url.empty() || url.size() > 32768 || url.front() == '-') return false;
    for (unsigned char c : url) {
        // Bytes from 0x80 up pass, which leaves UTF-8 text to the parser below; a line break
        // (0x0a) or a tab (0x09) is refused.
        if (c < 0x20 || c == 0x7f) return false;
    }
    // StrictMode refuses malformed text that the default mode would try to repair. "example.org/a"
    // parses as a relative reference without a scheme, so the last test turns it down.
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    return parsed.isValid() && !parsed.scheme().isEmpty();
}

// Has only the bool of openFile() to go by, so each failure gets the same general words. `done`
// runs before this returns and must hold a function.
void Workspace::openFileWithOutcome(const std::filesystem::path& path, OpenOutcome done) {
    if (openFile(path)) {
        done(std::nullopt);
    } else {
        done(std::string("it could not be opened"));
    }
}

void Workspace::openURLWithOutcome(const std::string& url, OpenOutcome done) {
    if (openURL(url)) {
        done(std::nullopt);
    } else {
        done(std::string("it could not be opened"));
    }
}

std::string DesktopWorkspace::openerComplaint(const std::string& standardError, int exitStatus) {
    std::string last;
    std::istringstream lines(standardError);
    for (std::string line; std::getline(lines, line);) {
        // Takes off trailing blanks and a carriage return. A line of nothing but blanks becomes
        // empty and does not replace the last one with text.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        if (!line.empty()) last = line;
    }
    if (last.empty()) return "the opener ended with status " + std::to_string(exitStatus);
    // "gio: file:///path: Failed to find default application for content type 'inode/directory'"
    if (last.rfind("gio: ", 0) == 0) {
        const auto url = last.find("://");
        const auto end = url == std::string::npos ? std::string::npos : last.find(": ", url);
        if (end != std::string::npos) last = last.substr(end + 2);
    }
    if (last.size() > 300) {
        last.resize(300);
        last += "…";
    }
    return last;
}

void DesktopWorkspace::openFileWithOutcome(const std::filesystem::path& path, OpenOutcome done) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    // Checked before an opener starts, so a missing file is reported at once and under its full
    // path.
    if (error || !std::filesystem::exists(absolute, error)) {
        done(absolute.string() + " does not exist");
        return;
    }
    // As a file URL, so that no name can be read as an option.
    runOpener(QUrl::fromLocalFile(QString::fromStdString(absolute.string())).toString(),
              std::move(done));
}

void DesktopWorkspace::openURLWithOutcome(const std::string& url, OpenOutcome done) {
    if (!isOpenableURL(url)) {
        done(std::string("it is not a link that can be opened"));
        return;
    }
    runOpener(QString::fromStdString(url), std::move(done));
}

// `done` may run before this returns, as when no opener is installed, or later from the event
// loop; a caller has to be ready for both.
void DesktopWorkspace::runOpener(const QString& target, OpenOutcome done) {
    QString program = QStandardPaths::findExecutable("xdg-open");
    QStringList arguments{target};
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable("gio");
        arguments = QStringList{"open", target};
    }
    if (program.isEmpty()) {
        done(std::string("neither xdg-open nor gio is installed to open it"));
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    // Nothing here reads the opener's standard output, so it is discarded. Standard error stays
    // readable, since openerComplaint() takes the reason from it.
    process->setStandardOutputFile(QProcess::nullDevice());
    // Shared by the three handlers below: the first to report uses up the callback, and the others
    // then do nothing.
    auto outcome = std::make_shared<OpenerOutcome>(std::move(done));
    QObject::connect(process, &QProcess::finished, process,
                     [process, outcome](int status, QProcess::ExitStatus exit) {
                         if (exit == QProcess::NormalExit && status == 0) {
                             outcome->opened();
                         } else {
                             outcome->failed(openerComplaint(
                                 process->readAllStandardError().toStdString(), status));
                         }
                         process->deleteLater();
                     });
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [process, outcome](QProcess::ProcessError problem) {
            // Other errors are left to the finished handler: a crash, for one, is followed by
            // finished(). After a failed start that signal does not come, so this branch has to
            // report and delete the process itself.
            if (problem != QProcess::FailedToStart) return;
            outcome->failed("the opener could not start: " + process->errorString().toStdString());
            process->deleteLater();
        });
    // Fires after 5 * 1000 = 5000 ms and settles only the outcome: the opener runs on, and its
    // later end just deletes the process object. With the process as context, the timer does
    // nothing once that object is gone.
    QTimer::singleShot(openerPatience * 1000, process, [outcome] { outcome->opened(); });
    // Started last, with all handlers connected, so that an immediate failure is not missed.
    process->start(program, arguments);
}

// True means only that the opener started; being detached, its exit status is not seen here. gio
// is tried only when xdg-open is not installed, not when starting xdg-open fails.
bool DesktopWorkspace::openWithDesktop(const std::string& target) {
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (!opener.isEmpty()) {
        return QProcess::startDetached(opener, {QString::fromStdString(target)});
    }
    const QString gio = QStandardPaths::findExecutable("gio");
    if (!gio.isEmpty()) {
        return QProcess::startDetached(gio, {"open", QString::fromStdString(target)});
    }
    return false;
}

bool DesktopWorkspace::openURL(const std::string& url) {
    if (!isOpenableURL(url)) return false;
    return openWithDesktop(url);
}

bool DesktopWorkspace::hasURLHandler(const std::string& scheme) const {
    // The scheme becomes part of a MIME type in an argument, so only the characters a scheme may
    // have pass: "web+app" does, "a/b" and an empty text do not.
    const bool wellFormed =
        !scheme.empty() && std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '+' || c == '-' || c == '.';
        });
    if (!wellFormed) return false;
    // The openers' own answer: xdg-open asks xdg-mime, gio open its own database. Either names
    // the handler's desktop entry when there is one (in any language of its messages).
    const QString type = "x-scheme-handler/" + QString::fromStdString(scheme);
    QString program = QStandardPaths::findExecutable("xdg-mime");
    QStringList arguments{"query", "default", type};
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable("gio");
        arguments = {"mime", type};
    }
    if (program.isEmpty()) return true;
    QProcess process;
    process.start(program, arguments);
    // Blocks the caller for up to three seconds, and up to one more for a killed process to end. A
    // tool that did not start or finish in time has given no answer, which counts as true.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
        return true;
    }
    // Status 0 is not enough by itself: output that names no desktop entry means there is no
    // handler.
    return process.exitCode() == 0 && process.readAllStandardOutput().contains(".desktop");
}

bool DesktopWorkspace::openFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    if (error || !std::filesystem::exists(absolute, error)) return false;
    // As a file URL, so that no name can be read as an option.
    return openWithDesktop(
        QUrl::fromLocalFile(QString::fromStdString(absolute.string())).toString().toStdString());
}

bool DesktopWorkspace::openApplication(const std::filesystem::path& bundle) {
    std::error_code error;
    const auto own = std::filesystem::weakly_canonical(Bundle::application().bundlePath(), error);
    const auto wanted = std::filesystem::weakly_canonical(bundle, error);
    // Without a current Application object there is nothing to reopen, and the own bundle is
    // started below like another one.
    if (!error && own == wanted && Application::current()) {
        Application::current()->reopen();
        return true;
    }
    const auto program = bundle / bundle.stem();  // Tolvane.app/Tolvane
    if (!std::filesystem::exists(program, error)) return false;
    return QProcess::startDetached(QString::fromStdString(program.string()), {});
}

bool DesktopWorkspace::launch(const std::string& program,
                              const std::vector<std::string>& arguments) {
    if (!canLaunch(program)) return false;
    // canLaunch() has refused relative paths with a slash, so this is either a bare name to look
    // up on PATH or an absolute path to take as it is.
    const QString path = program.find('/') == std::string::npos
                             ? QStandardPaths::findExecutable(QString::fromStdString(program))
                             : QString::fromStdString(program);
    return QProcess::startDetached(path, toQt(arguments));
}

bool DesktopWorkspace::canLaunch(const std::string& program) const {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) {
        // "bin/tool" is refused, since its meaning would change with the working directory;
        // "/usr/bin/env" passes if this user may execute it.
        return program.front() == '/' && access(program.c_str(), X_OK) == 0;
    }
    return !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
}

void DesktopWorkspace::registerBundleIdentifier(const std::string& executableName,
                                                const std::string& identifier) {
    std::lock_guard lock(identifiersMutex);
    // Registering a name again replaces its identifier, the built-in entry's included.
    identifiers()[executableName] = identifier;
}

std::optional<std::string> DesktopWorkspace::bundleIdentifierFor(
    const std::string& executableName) {
    std::lock_guard lock(identifiersMutex);
    auto it = identifiers().find(executableName);
    if (it == identifiers().end()) return std::nullopt;
    // Returned as a copy, which stays valid after the lock is released and the table changes.
    return it->second;
}

std::vector<RunningApplication> DesktopWorkspace::runningApplications() const {
    std::vector<RunningApplication> running;
    const auto boot = bootTime();
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const uid_t user = geteuid();
    std::error_code error;
    // With the error code, a /proc that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Processes are the entries named by digits alone; this also keeps other names from
        // reaching std::stoi below.
        if (name.empty() || !std::all_of(name.begin(), name.end(),
                                         [](unsigned char c) { return std::isdigit(c); })) {
            continue;
        }
        struct stat info {};
        // A process can end between any two of these steps. A failed stat or link read therefore
        // skips the entry and does not end the listing.
        if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != user) continue;
        std::error_code linkError;
        auto executable = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (linkError) continue;
        RunningApplication application;
        application.processIdentifier = std::stoi(name);
        application.executable = executable;
        application.bundleIdentifier = bundleIdentifierFor(executable.filename().string());
        // Boot time plus ticks as seconds: booted at 1000, 250 ticks at 100 per second give
        // 1002.5. If a part is unknown, the program is still listed, without a launch date.
        if (auto ticks = startTicks(entry.path()); ticks && boot && ticksPerSecond > 0) {
            application.launchDate = Date::fromTimeIntervalSince1970(
                *boot + static_cast<double>(*ticks) / static_cast<double>(ticksPerSecond));
        }
        running.push_back(std::move(application));
    }
    return running;
}

}  // namespace tolvane
