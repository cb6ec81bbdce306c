#pragma once

// A workspace for tests that starts nothing: it records what would have been opened or started,
// and answers canLaunch() from a list of programs the test says are installed. Header-only.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/workspace.h"

namespace tolvane::test_support {

class RecordingWorkspace : public Workspace {
  public:
    struct Launch {
        std::string program;
        std::vector<std::string> arguments;
        bool operator==(const Launch&) const = default;
    };

    std::vector<std::string> openedURLs;
    std::vector<std::filesystem::path> openedFiles;
    std::vector<std::filesystem::path> openedApplications;
    std::vector<Launch> launches;
    std::vector<std::string> installedPrograms;
    std::vector<RunningApplication> running;
    // Schemes for which the desktop names no program (every other one has one).
    std::vector<std::string> schemesWithoutHandler;
    // What the opener of links says went wrong (none: they open).
    std::optional<std::string> urlProblem;
    // Runs when an application is opened (a test may turn it into a reopen).
    std::function<void(const std::filesystem::path&)> onOpenApplication;

    bool openURL(const std::string& url) override {
        if (!isOpenableURL(url)) return false;
        openedURLs.push_back(url);
        return true;
    }
    void openURLWithOutcome(const std::string& url, OpenOutcome done) override {
        if (!openURL(url)) {
            done(std::string("it could not be opened"));
            return;
        }
        done(urlProblem);
    }
    bool hasURLHandler(const std::string& scheme) const override {
        return std::find(schemesWithoutHandler.begin(), schemesWithoutHandler.end(), scheme) ==
               schemesWithoutHandler.end();
    }
    bool openFile(const std::filesystem::path& path) override {
        openedFiles.push_back(path);
        return true;
    }
    bool openApplication(const std::filesystem::path& bundle) override {
        openedApplications.push_back(bundle);
        if (onOpenApplication) onOpenApplication(bundle);
        return true;
    }
    bool launch(const std::string& program, const std::vector<std::string>& arguments) override {
        if (!canLaunch(program)) return false;
        launches.push_back({program, arguments});
        return true;
    }
    bool canLaunch(const std::string& program) const override {
        return std::find(installedPrograms.begin(), installedPrograms.end(), program) !=
               installedPrograms.end();
    }
    std::vector<RunningApplication> runningApplications() const override { return running; }
};

}  // namespace tolvane::test_support
