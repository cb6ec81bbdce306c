#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"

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
    bool openApplication(const std::filesystem::path& bundle) override;
    bool launch(const std::string& program, const std::vector<std::string>& arguments) override;
    bool canLaunch(const std::string& program) const override;
    std::vector<RunningApplication> runningApplications() const override;

    // Names the programs that have a bundle identifier (executable file name → identifier); the
    // application itself is known from the start.
    static void registerBundleIdentifier(const std::string& executableName,
                                         const std::string& identifier);
    static std::optional<std::string> bundleIdentifierFor(const std::string& executableName);

  private:
    bool openWithDesktop(const std::string& target);
};

// Whether a text is an absolute URL with a scheme that an opener may be handed (no control
// characters, cannot be read as an option).
bool isOpenableURL(const std::string& url);

}  // namespace tolvane
