/*
 * Keeps the enabled extensions as one array of strings under a single key of a settings file.
 * Nothing is cached here: each query asks defaults_ again, and each change stores the whole array.
 */
#include "platform/mail_client/extension_settings.h"

#include "platform/foundation/user_defaults.h"

namespace tolvane::mail_client {
namespace {
constexpr const char* kEnabledKey = "EnabledExtensions";
}

ExtensionSettings::ExtensionSettings(const QString& file)
    : defaults_(UserDefaults::atPath(file.toStdString())) {}

QStringList ExtensionSettings::enabledIdentifiers() const {
    QStringList result;
    const auto value = defaults_->object(kEnabledKey);
    // A missing key or a value that is not an array reads as nothing enabled.
    const auto* array = value ? value->get<PropertyValue::Array>() : nullptr;
    if (!array) return result;
    for (const PropertyValue& item : *array) {
        if (const auto* text = item.get<std::string>()) result << QString::fromStdString(*text);
    }
    return result;
}

bool ExtensionSettings::isEnabled(const QString& identifier) const {
    return enabledIdentifiers().contains(identifier);
}

bool ExtensionSettings::setEnabled(const QString& identifier, bool enabled) {
    QStringList identifiers = enabledIdentifiers();
    // Removing first keeps an identifier from being listed twice. Enabling b in a, b, c gives a,
    // c, b.
    identifiers.removeAll(identifier);
    if (enabled) identifiers << identifier;
    PropertyValue::Array array;
    for (const QString& item : identifiers) array.emplace_back(item.toStdString());
    return defaults_->set(kEnabledKey, PropertyValue(std::move(array)));
}

}  // namespace tolvane::mail_client
