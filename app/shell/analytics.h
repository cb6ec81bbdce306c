#pragma once

#include <memory>
#include <string>

#include "platform/foundation/property_value.h"

namespace tolvane {

class Telemetry;

// The one way the application records a usage event. Property values are names, settings values
// and counts (strings, numbers, Booleans or lists of these): never message text, addresses or
// anything the user typed.
namespace Analytics {

using Properties = PropertyValue::Dictionary;

// Main thread. Queues the event on the installed usage-statistics service, unless statistics are
// switched off or this build may not send them; flushes once 20 or more events wait.
void track(const std::string& event, const Properties& properties = {});

// The program's entry point installs its one service here; until then (and after null) track()
// records nothing.
void setTelemetry(std::shared_ptr<Telemetry> telemetry);
std::shared_ptr<Telemetry> telemetry();

}  // namespace Analytics
}  // namespace tolvane
