/*
 * Switches GSettings to the memory backend and looks up or sets GNOME's animation setting there,
 * using GLib alone.
 */
#include "gsettings_memory.h"

#include <gio/gio.h>

#include <cstdlib>

namespace tolvane::test_support {

void useMemoryGSettings() {
    setenv("GSETTINGS_BACKEND", "memory", 1);
}

bool gnomeInterfaceSchemaInstalled() {
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    if (schemas == nullptr) return false;
    // TRUE searches the parent sources as well. The reference it returns is released below.
    GSettingsSchema* schema =
        g_settings_schema_source_lookup(schemas, "org.gnome.desktop.interface", TRUE);
    if (schema == nullptr) return false;
    g_settings_schema_unref(schema);
    return true;
}

void setGnomeAnimations(bool enabled) {
    // GLib aborts the process if the schema is not installed, so ask
    // gnomeInterfaceSchemaInstalled() first.
    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_boolean(settings, "enable-animations", enabled ? TRUE : FALSE);
    g_object_unref(settings);
}

}  // namespace tolvane::test_support
