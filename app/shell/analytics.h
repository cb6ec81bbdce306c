#pragma once

#include <functional>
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

// Main thread. Queues the event on the usage-statistics service (made on first use), unless
// statistics are switched off or this build may not send them; flushes once 20 or more events
// wait.
void track(const std::string& event, const Properties& properties = {});

// The program's entry point says how its one service is made; it is made on first use, by the
// first event or by the start-up, whichever comes first, so events recorded while the
// application is still being built are kept. Without a maker track() records nothing.
void setTelemetryMaker(std::function<std::shared_ptr<Telemetry>()> maker);
// Installs a service made already; null removes the service and the maker.
void setTelemetry(std::shared_ptr<Telemetry> telemetry);
// The service, made now when it was not yet; null without one.
std::shared_ptr<Telemetry> telemetry();

}  // namespace Analytics
}  // namespace tolvane
