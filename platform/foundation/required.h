#pragma once

#include <memory>
#include <string_view>
#include <utility>

namespace tolvane {

// Ends the process with "Missing dependency: <name>" on standard error: an object was built
// without something it cannot work without, which is a fault in the code that built it.
[[noreturn]] void missingDependency(std::string_view name);

// The dependency itself, or the end of the process naming it when it is null. Below the programs'
// entry points a missing clock or service is never quietly replaced by the process-wide one: the
// code that builds the object passes it, so tests and programs can see what each object uses.
template <typename T>
std::shared_ptr<T> required(std::shared_ptr<T> dependency, std::string_view name) {
    if (!dependency) missingDependency(name);
    return dependency;
}

}  // namespace tolvane
