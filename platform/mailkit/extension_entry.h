#pragma once

// The one entry point of an extension's plug-in module. The mail client opens the module with
// dlopen from an application bundle's `PlugIns/<Name>.appex/<Name>.so`, looks both functions up
// by name, calls the first once per process with its ExtensionManager (which must outlive the
// extension) and the second before it lets the manager go. The module is built with hidden
// symbol visibility; TOLVANE_MAILKIT_EXPORT keeps these two visible.

#include "platform/mailkit/extension.h"
#include "platform/mailkit/extension_manager.h"

#define TOLVANE_MAILKIT_EXPORT __attribute__((visibility("default")))

extern "C" {

// Creates the extension's principal object; null when the extension cannot start.
TOLVANE_MAILKIT_EXPORT tolvane::mailkit::Extension* tolvane_mailkit_create_extension(
    tolvane::mailkit::ExtensionManager* manager);

// Destroys an object made by tolvane_mailkit_create_extension.
TOLVANE_MAILKIT_EXPORT void tolvane_mailkit_destroy_extension(
    tolvane::mailkit::Extension* extension);

}  // extern "C"

namespace tolvane::mailkit {

// The functions' types and names, for dlsym.
using CreateExtensionFunction = tolvane::mailkit::Extension* (*)(ExtensionManager*);
using DestroyExtensionFunction = void (*)(tolvane::mailkit::Extension*);
inline constexpr const char* kCreateExtensionSymbol = "tolvane_mailkit_create_extension";
inline constexpr const char* kDestroyExtensionSymbol = "tolvane_mailkit_destroy_extension";

// Where a bundle keeps its plug-ins, and the suffixes of a plug-in's folder and module:
// <App>.app/PlugIns/<Name>.appex/<Name>.so
inline constexpr const char* kPlugInsFolder = "PlugIns";
inline constexpr const char* kExtensionBundleSuffix = ".appex";
inline constexpr const char* kApplicationBundleSuffix = ".app";
inline constexpr const char* kModuleSuffix = ".so";

}  // namespace tolvane::mailkit
