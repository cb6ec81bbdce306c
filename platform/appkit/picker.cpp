/*
 * Puts the combo box under the wheel rule at construction.
 */
#include "platform/appkit/picker.h"

#include "platform/appkit/wheel_policy.h"

namespace tolvane {

Picker::Picker(QWidget* parent) : QComboBox(parent) {
    WheelPolicy::follow(this);
}

}  // namespace tolvane
