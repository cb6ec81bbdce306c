#include "app/shell/telemetry.h"

namespace tolvane {

Telemetry::Environment Telemetry::Environment::current() {
    return {};
}

std::shared_ptr<Telemetry> Telemetry::make(Dependencies dependencies) {
    return std::shared_ptr<Telemetry>(new Telemetry(std::move(dependencies)));
}

std::shared_ptr<Telemetry> Telemetry::shared() {
    static std::shared_ptr<Telemetry> instance = make({});
    return instance;
}

Telemetry::Telemetry(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), logger_("app.tolvane.mac", "Telemetry") {}
Telemetry::~Telemetry() = default;

std::string Telemetry::endpointFor(const std::optional<std::string>&) {
    return builtInEndpoint;
}
bool Telemetry::isAllowed(AppInfo::Channel, const std::optional<std::string>&) {
    return false;
}
bool Telemetry::isAllowed() const {
    return false;
}
void Telemetry::setEnabled(bool enabled) {
    isEnabled_ = enabled;
}
void Telemetry::setEnabledObserver(std::function<void(bool)> observer) {
    enabledObserver_ = std::move(observer);
}
void Telemetry::start() {}
void Telemetry::ping(Date) {}
void Telemetry::flush() {}
void Telemetry::enqueue(const std::string&, const PropertyValue::Dictionary&, Date, bool) {}
void Telemetry::saveQueue() {}
void Telemetry::collectExtensionDays() {}
PropertyValue::Dictionary Telemetry::commonProperties() {
    return {};
}
std::string Telemetry::installID() {
    return {};
}
void Telemetry::applicationDidBecomeActive() {}
void Telemetry::applicationWillResignActive() {}
std::string Telemetry::eventsEndpoint() const {
    return endpoint_ + "/events";
}

std::string dayString(Date) {
    return {};
}
std::optional<Date> parseDay(const std::string&) {
    return std::nullopt;
}
std::string telemetryTimestamp(Date) {
    return {};
}

}  // namespace tolvane
