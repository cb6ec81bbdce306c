#include "app/onboarding/mail_setup_content.h"

#include "app/onboarding/onboarding_texts.h"

namespace tolvane {

namespace {

std::string text(const char* key) {
    return OnboardingTexts::localized(key);
}

}  // namespace

std::vector<MailSetupContent::ChecklistStep> MailSetupContent::checklist(const Watch& watch) {
    const struct {
        const char* text;
        bool done;
    } steps[] = {
        {"Open Mail.", watch.mailIsRunning || watch.connected},
        {"In Mail, choose Mail → Settings, click Extensions and tick Tolvane.", watch.connected},
        {"Click any email.", watch.connected},
    };
    std::vector<ChecklistStep> result;
    int number = 1;
    for (const auto& step : steps) {
        result.push_back({text(step.text),
                          step.done ? "checkmark.circle.fill" : std::to_string(number) + ".circle",
                          step.done});
        ++number;
    }
    return result;
}

MailSetupContent::HintContent MailSetupContent::hint(const Watch& watch) {
    if (watch.connected) return {text("Tolvane is connected to Mail."), true, HintAction::none, {}};
    switch (watch.hint) {
        case Hint::none:
            return {text("This ticks itself as you go."), false, HintAction::none, {}};
        case Hint::clickEmail:
            return {text("Tolvane starts when Mail shows an email. Click any email in your inbox."),
                    false,
                    HintAction::none,
                    {}};
        case Hint::restartMail:
            break;
    }
    HintContent content{
        text("Still nothing? Mail sometimes needs a restart after an extension is turned on."),
        false, HintAction::restartButton, text("Quit and Reopen Mail")};
    if (watch.restartingMail) {
        content.action = HintAction::restartingSpinner;
        content.actionText = text("Restarting Mail…");
    } else if (watch.restartNeedsUser) {
        content.action = HintAction::manualInstruction;
        content.actionText = text("Quit Mail with ⌘Q, then open it again.");
    }
    return content;
}

MailSetupContent::MailScreen MailSetupContent::mailScreen(const Watch& watch) {
    if (watch.connected) {
        return {"checkmark.seal.fill", text("Tolvane is on in Mail"), {}, text("Continue"), false};
    }
    return {"envelope.badge", text("Turn on Tolvane in Mail"),
            text("Mail asks you to switch extensions on yourself. This window shrinks to a small "
                 "panel beside Mail so the steps stay in view."),
            watch.mailIsRunning ? text("Show Steps Beside Mail") : text("Open Mail"), true};
}

bool MailSetupContent::panelShowsContinue(const Watch& watch) {
    return watch.connected;
}

}  // namespace tolvane
