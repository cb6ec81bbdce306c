/*
 * The extensions switched on are kept as one array of identifiers under a single key. Reads turn
 * that array into a string list, and a change rebuilds the whole array inside the store's update
 * call, so both go through identifiersIn() and see the same entries.
 */
#include "mail_client/extension_settings.h"

#include <optional>

#include "platform/foundation/user_defaults.h"

namespace tolvane::mail_client {
namespace {
constexpr const char* kEnabledKey = "EnabledExtensions";
}

ExtensionSettings::ExtensionSettings(const QString& file)
    : defaults_(UserDefaults::atPath(file.toStdString())) {}

namespace {

// An absent value or one that is not an array gives an empty list. Items that are not strings are
// skipped, so the next change writes the array without them.
QStringList identifiersIn(const std::optional<PropertyValue>& value) {
    QStringList result;
    const auto* array = value ? value->get<PropertyValue::Array>() : nullptr;
    if (!array) return result;
    for (const PropertyValue& item : *array) {
        if (const auto* text = item.get<std::string>()) result << QString::fromStdString(*text);
    }
    return result;
}

}  // namespace

QStringList ExtensionSettings::enabledIdentifiers() const {
    return identifiersIn(defaults_->object(kEnabledKey));
}

// Tells an empty list that means nothing is ticked from one that means the file could not be read.
Status ExtensionSettings::readStatus() const {
    return defaults_->readStatus();
}

const std::filesystem::path& ExtensionSettings::path() const {
    return defaults_->path();
}

bool ExtensionSettings::isEnabled(const QString& identifier) const {
    return enabledIdentifiers().contains(identifier);
}

bool ExtensionSettings::setEnabled(const QString& identifier, bool enabled) {
    return trySetEnabled(identifier, enabled).ok();
}

Status ExtensionSettings::trySetEnabled(const QString& identifier, bool enabled) {
    // The list is changed as it stands in the file at the moment of the write, under its lock:
    // several set-up runs ticking extensions at once each keep their tick.
    return defaults_->tryUpdate(kEnabledKey, [&](const std::optional<PropertyValue>& current) {
        QStringList identifiers = identifiersIn(current);
        if (identifiers.contains(identifier) == enabled) return std::optional<PropertyValue>();
        // Every copy goes before one is added at the end: a, b with c switched on becomes a, b, c;
        // with a switched off it becomes b.
        identifiers.removeAll(identifier);
        if (enabled) identifiers << identifier;
        PropertyValue::Array array;
        for (const QString& item : identifiers) array.emplace_back(item.toStdString());
        return std::optional<PropertyValue>(PropertyValue(std::move(array)));
    });
}

}  // namespace tolvane::mail_client
