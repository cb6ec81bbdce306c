#pragma once

#include <QComboBox>

namespace tolvane {

// The screens' drop-down list of choices: a QComboBox under the wheel rule (wheel_policy.h), so
// that a wheel turned over it while the user scrolls the window never changes the choice. The only
// way the screens make one.
class Picker : public QComboBox {
  public:
    explicit Picker(QWidget* parent = nullptr);
};

}  // namespace tolvane
