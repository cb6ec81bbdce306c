#pragma once

#include <string>
#include <vector>

namespace tolvane {

// What the program was started with: the links to open (only the application's own scheme; the
// desktop passes them as arguments) and whether the login item started it.
struct LaunchArguments {
    std::vector<std::string> arguments;  // every argument after the program's name
    std::vector<std::string> urls;
    bool loginMark = false;

    static LaunchArguments parse(int argc, const char* const* argv);
    static LaunchArguments parse(const std::vector<std::string>& arguments);
};

}  // namespace tolvane
