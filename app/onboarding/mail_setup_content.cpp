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
        //: Onboarding, Mail step: first checklist item.
        {QT_TRANSLATE_NOOP("OnboardingTexts", "Open Mail."),
         watch.mailIsRunning || watch.connected},
        //: Onboarding, Mail step: second checklist item; "Mail → Settings" is the mail client's
        //: menu.
        {QT_TRANSLATE_NOOP("OnboardingTexts",
                           "In Mail, choose Mail → Settings, click Extensions and tick Tolvane."),
         watch.connected},
        //: Onboarding, Mail step: third checklist item.
        {QT_TRANSLATE_NOOP("OnboardingTexts", "Click any email."), watch.connected},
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
    //: Onboarding, Mail step: shown once Tolvane has reported from inside Mail.
    if (watch.connected)
        return {text(QT_TRANSLATE_NOOP("OnboardingTexts", "Tolvane is connected to Mail.")),
                true,
                HintAction::none,
                {}};
    switch (watch.hint) {
        case Hint::none:
            //: Onboarding, Mail step: caption over the checklist.
            return {text(QT_TRANSLATE_NOOP("OnboardingTexts", "This ticks itself as you go.")),
                    false,
                    HintAction::none,
                    {}};
        case Hint::clickEmail:
            //: Onboarding, Mail step: checklist item telling the user to click an email.
            return {text(QT_TRANSLATE_NOOP(
                        "OnboardingTexts",
                        "Tolvane starts when Mail shows an email. Click any email in your inbox.")),
                    false,
                    HintAction::none,
                    {}};
        case Hint::restartMail:
            break;
    }
    HintContent content{
        //: Onboarding, Mail step: help when Mail has not reported yet.
        text(QT_TRANSLATE_NOOP(
            "OnboardingTexts",
            "Still nothing? Mail sometimes needs a restart after an extension is turned on.")),
        //: Button that quits Mail and opens it again.
        false, HintAction::restartButton,
        text(QT_TRANSLATE_NOOP("OnboardingTexts", "Quit and Reopen Mail"))};
    if (watch.restartingMail) {
        content.action = HintAction::restartingSpinner;
        //: Shown while Mail is being restarted.
        content.actionText = text(QT_TRANSLATE_NOOP("OnboardingTexts", "Restarting Mail…"));
    } else if (watch.restartNeedsUser) {
        content.action = HintAction::manualInstruction;
        //: Help when Mail cannot be restarted automatically; names the quit key.
        content.actionText =
            text(QT_TRANSLATE_NOOP("OnboardingTexts", "Quit Mail with ⌘Q, then open it again."));
    }
    return content;
}

MailSetupContent::MailScreen MailSetupContent::mailScreen(const Watch& watch) {
    if (watch.connected) {
        //: Onboarding, Mail step: headline once the extension is on.
        return {"checkmark.seal.fill",
                text(QT_TRANSLATE_NOOP("OnboardingTexts", "Tolvane is on in Mail")),
                {},
                text(QT_TRANSLATE_NOOP("OnboardingTexts", "Continue")),
                false};
    }
    //: Onboarding, Mail step: headline while the extension is off.
    return {"envelope.badge", text(QT_TRANSLATE_NOOP("OnboardingTexts", "Turn on Tolvane in Mail")),
            //: Onboarding, Mail step: explanation of why the user switches the extension on in
            //: Mail.
            text(QT_TRANSLATE_NOOP(
                "OnboardingTexts",
                "Mail asks you to switch extensions on yourself. This window shrinks to a small "
                "panel beside Mail so the steps stay in view.")),
            //: Onboarding, Mail step: button that shrinks the window to a panel beside Mail.
            watch.mailIsRunning
                ? text(QT_TRANSLATE_NOOP("OnboardingTexts", "Show Steps Beside Mail"))
                : text(/*: Onboarding, Mail step: button that starts Mail. */ QT_TRANSLATE_NOOP(
                      "OnboardingTexts", "Open Mail")),
            true};
}

bool MailSetupContent::panelShowsContinue(const Watch& watch) {
    return watch.connected;
}

}  // namespace tolvane
