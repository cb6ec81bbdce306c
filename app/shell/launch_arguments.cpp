/*
 * Sorts the command line into the application's links and the login mark, while keeping the full
 * list. The argc form reduces its input to strings, skipping null entries, and hands them to the
 * vector form, which does the sorting.
 */
#include "app/shell/launch_arguments.h"

#include "app/shell/deep_link.h"
#include "platform/servicemanagement/login_item_service.h"

namespace tolvane {

namespace {

bool hasOwnScheme(const std::string& argument) {
    // The colon is part of the match, so "tolvanes:x" is refused, while "Tolvane:x" passes because
    // A to Z are lowered by hand, whatever the locale.
    const std::string prefix = std::string(DeepLink::scheme) + ":";
    if (argument.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = argument[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

LaunchArguments LaunchArguments::parse(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (argv[i]) arguments.emplace_back(argv[i]);
    }
    return parse(arguments);
}

LaunchArguments LaunchArguments::parse(const std::vector<std::string>& arguments) {
    LaunchArguments launch;
    launch.arguments = arguments;
    launch.loginMark = LoginItemService::isLoginLaunch(arguments);
    for (const auto& argument : arguments) {
        // A link stays in arguments as well, and urls keeps the order given.
        if (hasOwnScheme(argument)) launch.urls.push_back(argument);
    }
    return launch;
}

}  // namespace tolvane
