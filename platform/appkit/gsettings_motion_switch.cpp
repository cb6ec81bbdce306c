/*
 * Reads the desktop's animation switch through GSettings. open returns an object only once the
 * schema, the key and its boolean type are confirmed, and null otherwise, so animationsEnabled can
 * read the key without checking again.
 */
#include "platform/appkit/gsettings_motion_switch.h"

#include <gio/gio.h>

namespace tolvane {

namespace {

constexpr const char* schemaName = "org.gnome.desktop.interface";
constexpr const char* keyName = "enable-animations";

}  // namespace

std::unique_ptr<GSettingsMotionSwitch> GSettingsMotionSwitch::open() {
    // g_settings_new aborts the process for a schema that is not installed, so look it up first.
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    if (schemas == nullptr) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(schemas, schemaName, TRUE);
    if (schema == nullptr) return nullptr;
    GSettings* settings = nullptr;
    // g_settings_schema_get_key requires a key that exists, so its presence is tested first.
    if (g_settings_schema_has_key(schema, keyName)) {
        GSettingsSchemaKey* key = g_settings_schema_get_key(schema, keyName);
        if (g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_BOOLEAN))
            settings = g_settings_new_full(schema, nullptr, nullptr);
        g_settings_schema_key_unref(key);
    }
    // The settings object holds its own reference to the schema, so this one is released whether
    // or not settings was made.
    g_settings_schema_unref(schema);
    if (settings == nullptr) return nullptr;
    return std::unique_ptr<GSettingsMotionSwitch>(new GSettingsMotionSwitch(settings));
}

GSettingsMotionSwitch::~GSettingsMotionSwitch() {
    g_object_unref(static_cast<GSettings*>(settings_));
}

std::optional<bool> GSettingsMotionSwitch::animationsEnabled() const {
    return g_settings_get_boolean(static_cast<GSettings*>(settings_), keyName) != FALSE;
}

}  // namespace tolvane
