#pragma once

// GNOME's interface settings in GLib's in-process memory backend, for tests of the GSettings
// reader without dconf or a session bus. Compiled apart from Qt's headers (gsettings_memory.cpp).
namespace tolvane::test_support {

// Makes the memory backend the process's GSettings backend; call before anything reads GSettings.
void useMemoryGSettings();
// Whether org.gnome.desktop.interface is installed.
bool gnomeInterfaceSchemaInstalled();
// Sets org.gnome.desktop.interface enable-animations in the memory backend.
void setGnomeAnimations(bool enabled);

}  // namespace tolvane::test_support
