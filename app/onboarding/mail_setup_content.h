#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// What the mail step and the setup panel show while the user switches the extension on, as plain
// values derived from the onboarding model's mail watch.
struct MailSetupContent {
    // The model's waiting hint.
    enum class Hint { none, clickEmail, restartMail };

    // What the mail watch knows at this moment.
    struct Watch {
        bool mailIsRunning = false;
        bool connected = false;
        Hint hint = Hint::none;
        bool restartingMail = false;
        bool restartNeedsUser = false;
    };

    struct ChecklistStep {
        std::string text;
        std::string symbol;  // "checkmark.circle.fill" when done, else "<n>.circle"
        bool done = false;
        bool operator==(const ChecklistStep&) const = default;
    };

    // What the hint view holds under the connection line or the hint text.
    enum class HintAction { none, restartButton, restartingSpinner, manualInstruction };

    struct HintContent {
        std::string text;        // the connected line or the hint
        bool connected = false;  // shown with "checkmark.seal.fill", in green
        HintAction action = HintAction::none;
        std::string actionText;  // the button's title, the spinner's text or the instruction
        bool operator==(const HintContent&) const = default;
    };

    struct MailScreen {
        std::string symbol;  // "checkmark.seal.fill" (green) or "envelope.badge"
        std::string title;
        std::string explanation;  // empty once connected
        std::string mainButton;   // "Continue", "Show Steps Beside Mail" or "Open Mail"
        bool showsFinishLater = false;
        bool operator==(const MailScreen&) const = default;
    };

    static std::vector<ChecklistStep> checklist(const Watch& watch);
    static HintContent hint(const Watch& watch);
    static MailScreen mailScreen(const Watch& watch);
    // The panel offers "Continue" once the extension is connected.
    static bool panelShowsContinue(const Watch& watch);
};

}  // namespace tolvane
