#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMessageBox;
class QWidget;

namespace tolvane {

// A message to the user with up to a few buttons, the first being the default.
struct Alert {
    enum class Style { informational, warning, critical };

    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;  // none gives one "OK" button
    Style style = Style::warning;

    // Shows the alert and waits; the index of the chosen button, none when it was closed otherwise.
    std::optional<size_t> runModal(QWidget* parent = nullptr) const;
    // Shows the alert without waiting and calls `done` once with the same answer.
    QMessageBox* show(QWidget* parent, std::function<void(std::optional<size_t>)> done) const;

    // The dialog itself (objectName "alert", buttons "alertButton0", "alertButton1", ...).
    QMessageBox* build(QWidget* parent) const;
};

}  // namespace tolvane
