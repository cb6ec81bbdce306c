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
    (void)event;
    (void)properties;
}

}  // namespace tolvane::Analytics
