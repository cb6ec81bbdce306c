/*
 * Keeps one process-wide usage service behind an accessor and feeds events to it. The accessor
 * builds the service from the stored maker when it is first needed, and recording goes through
 * that accessor, so an event can be what creates the service.
 */
#include "app/shell/analytics.h"

#include "app/shell/telemetry.h"

namespace tolvane::Analytics {
namespace {

struct Installed {
    std::shared_ptr<Telemetry> service;
    std::function<std::shared_ptr<Telemetry>()> maker;
};

Installed& installed() {
    static Installed state;
    return state;
}

}  // namespace

void setTelemetryMaker(std::function<std::shared_ptr<Telemetry>()> maker) {
    installed() = {nullptr, std::move(maker)};
}

void setTelemetry(std::shared_ptr<Telemetry> service) {
    installed() = {std::move(service), nullptr};
}

std::shared_ptr<Telemetry> telemetry() {
    Installed& state = installed();
    // A maker that returns null is asked again at the next call, since nothing was kept.
    if (!state.service && state.maker) state.service = state.maker();
    return state.service;
}

void track(const std::string& event, const Properties& properties) {
    auto service = telemetry();
    if (!service || !service->isEnabled() || !service->isAllowed()) return;
    service->enqueue(event, properties, service->clock().now(), false);
    if (service->queue().size() >= Telemetry::flushThreshold) service->flush();
}

}  // namespace tolvane::Analytics
