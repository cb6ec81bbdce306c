#pragma once

// The one entry point of an extension's plug-in module. The mail client opens the module with
// dlopen from an application bundle's `PlugIns/<Name>.appex/<Name>.so`, looks both functions up
// by name, calls the first once per process with its ExtensionManager (which must outlive the
// extension) and the second before it lets the manager go; a third, when the module has it, ends
// the module's work with the host's. The module is built with hidden symbol visibility;
// TOLVANE_MAILKIT_EXPORT keeps these visible.

#include <cstddef>

#include "platform/mailkit/extension.h"
#include "platform/mailkit/extension_manager.h"

#define TOLVANE_MAILKIT_EXPORT __attribute__((visibility("default")))

extern "C" {

// Creates the extension's principal object; null when the extension cannot start.
TOLVANE_MAILKIT_EXPORT tolvane::mailkit::Extension* tolvane_mailkit_create_extension(
    tolvane::mailkit::ExtensionManager* manager);

// Destroys an object made by tolvane_mailkit_create_extension. Once the last one is destroyed the
// module makes no call into the manager any more: calls under way have finished.
TOLVANE_MAILKIT_EXPORT void tolvane_mailkit_destroy_extension(
    tolvane::mailkit::Extension* extension);

// Ends the module's own work (its queues, the processes it started, its writes under way) within
// `seconds`, for good: the host calls it as its process ends, at the moment it ends its own work,
// since a module with its own copy of the platform has queues of its own. Returns how many of its
// work items are still under way then. Optional: a module without it has no work of its own.
TOLVANE_MAILKIT_EXPORT size_t tolvane_mailkit_end_all_work(double seconds);

// How many of the module's work items may still ask the host to reload its visible messages: a
// decode whose answer the module gave for now (the message as it arrived, or word that it is
// still at work) and goes on with. 0 when every answer it gave is its last. Callable from any
// thread. Optional: a module without it never answers for now.
TOLVANE_MAILKIT_EXPORT size_t tolvane_mailkit_unsettled_work();

}  // extern "C"

namespace tolvane::mailkit {

// The functions' types and names, for dlsym.
using CreateExtensionFunction = tolvane::mailkit::Extension* (*)(ExtensionManager*);
using DestroyExtensionFunction = void (*)(tolvane::mailkit::Extension*);
using EndAllWorkFunction = size_t (*)(double);
using UnsettledWorkFunction = size_t (*)();
inline constexpr const char* kCreateExtensionSymbol = "tolvane_mailkit_create_extension";
inline constexpr const char* kDestroyExtensionSymbol = "tolvane_mailkit_destroy_extension";
inline constexpr const char* kEndAllWorkSymbol = "tolvane_mailkit_end_all_work";
inline constexpr const char* kUnsettledWorkSymbol = "tolvane_mailkit_unsettled_work";

// Where a bundle keeps its plug-ins, and the suffixes of a plug-in's folder and module:
// <App>.app/PlugIns/<Name>.appex/<Name>.so
inline constexpr const char* kPlugInsFolder = "PlugIns";
inline constexpr const char* kExtensionBundleSuffix = ".appex";
inline constexpr const char* kApplicationBundleSuffix = ".app";
inline constexpr const char* kModuleSuffix = ".so";

}  // namespace tolvane::mailkit
