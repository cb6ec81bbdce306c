/*
 * Builds a view on first demand and supplies hooks that do nothing unless overridden.
 */
#include "platform/mailkit/extension_view_controller.h"

namespace tolvane::mailkit {

ExtensionViewController::ExtensionViewController(QWidget* parent) : QWidget(parent) {}

ExtensionViewController::~ExtensionViewController() = default;

void ExtensionViewController::loadViewIfNeeded() {
    if (viewLoaded_) return;
    // Set before the call, so a loadView() that calls loadViewIfNeeded() returns instead of
    // recursing.
    viewLoaded_ = true;
    loadView();
}

void ExtensionViewController::loadView() {}

void ExtensionViewController::messageReloaded(const Data&) {}

}  // namespace tolvane::mailkit
