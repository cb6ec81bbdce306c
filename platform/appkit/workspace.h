#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"

class QString;

namespace tolvane {

// One program of this user that runs now.
struct RunningApplication {
    int processIdentifier = 0;
    std::filesystem::path executable;
    std::optional<std::string> bundleIdentifier;  // for programs that have one (see workspace.cpp)
    std::optional<Date> launchDate;
};

// The desktop's shared services: open links and files with the desktop's opener, start programs,
// and list the running applications. Every program starts with an argument vector, never a shell.
class Workspace {
  public:
    virtual ~Workspace() = default;

    // Opens a URL (with a scheme) with the user's preferred handler. False when the URL is not
    // acceptable or no opener could start.
    virtual bool openURL(const std::string& url) = 0;
    // Whether the desktop names a program for links of `scheme` ("tolvane"). A workspace that
    // cannot tell answers true and lets its opener try.
    virtual bool hasURLHandler(const std::string& scheme) const {
        (void)scheme;
        return true;
    }
    // Opens a file or folder with its default application.
    virtual bool openFile(const std::filesystem::path& path) = 0;
    // As openFile(), then tells `done` what became of it: nothing when it opened, else the reason
    // in the opener's words (such as no application being set up for folders). This form answers
    // at once from openFile().
    using OpenOutcome = std::function<void(std::optional<std::string> problem)>;
    virtual void openFileWithOutcome(const std::filesystem::path& path, OpenOutcome done);
    // As openURL(), then tells `done` what became of it, as openFileWithOutcome() does.
    virtual void openURLWithOutcome(const std::string& url, OpenOutcome done);
    // Opens an application bundle; this application's own bundle makes the running application
    // reopen, as the desktop would answer a second start.
    virtual bool openApplication(const std::filesystem::path& bundle) = 0;
    // Starts a program found on PATH (or by absolute path) without waiting for it.
    virtual bool launch(const std::string& program, const std::vector<std::string>& arguments) = 0;
    // Whether a program can be found on PATH (or exists at an absolute path).
    virtual bool canLaunch(const std::string& program) const = 0;
    virtual std::vector<RunningApplication> runningApplications() const = 0;
};

// The real desktop: xdg-open (else gio open) through QProcess::startDetached, /proc for the running
// programs.
class DesktopWorkspace : public Workspace {
  public:
    bool openURL(const std::string& url) override;
    // Asks `xdg-mime query default x-scheme-handler/<scheme>`, else `gio mime`; true when
    // neither is installed.
    bool hasURLHandler(const std::string& scheme) const override;
    bool openFile(const std::filesystem::path& path) override;
    // Waits for the opener: its failure comes back with its own complaint; an opener still running
    // after `openerPatience` seconds (one that runs the application itself) counts as opened.
    void openFileWithOutcome(const std::filesystem::path& path, OpenOutcome done) override;
    static constexpr int openerPatience = 5;
    void openURLWithOutcome(const std::string& url, OpenOutcome done) override;
    bool openApplication(const std::filesystem::path& bundle) override;
    bool launch(const std::string& program, const std::vector<std::string>& arguments) override;
    bool canLaunch(const std::string& program) const override;
    std::vector<RunningApplication> runningApplications() const override;

    // Names the programs that have a bundle identifier (executable file name → identifier); the
    // application itself is known from the start.
    static void registerBundleIdentifier(const std::string& executableName,
                                         const std::string& identifier);
    static std::optional<std::string> bundleIdentifierFor(const std::string& executableName);

    // The reason to show from an opener's standard error and exit status: its last line, without
    // the "gio: <url>: " that names what it was given.
    static std::string openerComplaint(const std::string& standardError, int exitStatus);

  private:
    bool openWithDesktop(const std::string& target);
    // Runs xdg-open (else gio open) on `target` and tells `done` how it ended.
    void runOpener(const QString& target, OpenOutcome done);
};

// Whether a text is an absolute URL with a scheme that an opener may be handed (no control
// characters, cannot be read as an option).
bool isOpenableURL(const std::string& url);

}  // namespace tolvane
