#include "app/shell/analytics.h"

#include "app/shell/telemetry.h"

namespace tolvane::Analytics {
namespace {

std::shared_ptr<Telemetry>& installed() {
    static std::shared_ptr<Telemetry> service;
    return service;
}

}  // namespace

void setTelemetry(std::shared_ptr<Telemetry> service) {
    installed() = std::move(service);
}

std::shared_ptr<Telemetry> telemetry() {
    return installed();
}

void track(const std::string& event, const Properties& properties) {
    auto service = installed();
    if (!service || !service->isEnabled() || !service->isAllowed()) return;
    service->enqueue(event, properties, service->clock().now(), false);
    if (service->queue().size() >= Telemetry::flushThreshold) service->flush();
}

}  // namespace tolvane::Analytics
