#include "app/onboarding/proof_screen_model.h"

#include "app/onboarding/onboarding_texts.h"
#include "shared/translation_settings.h"

namespace tolvane {

namespace {

std::string text(const char* key) {
    return OnboardingTexts::localized(key);
}

std::string withName(const char* key, const std::string& code) {
    const std::string name = TranslationSettings::displayName(code);
    return OnboardingTexts::format(key, {name, name});
}

}  // namespace

ProofScreenModel::Screen ProofScreenModel::screen(const Proof& proof) {
    Screen screen;
    //: Onboarding, Proof step: headline once an email was translated.
    screen.title =
        proof.worked ? text(QT_TRANSLATE_NOOP("OnboardingTexts", "It works"))
                     : text(/*: Onboarding, Proof step: headline before an email was translated. */
                            QT_TRANSLATE_NOOP("OnboardingTexts", "See it work"));

    //: Onboarding, Proof step: checklist item.
    screen.rows.push_back({text(QT_TRANSLATE_NOOP("OnboardingTexts", "Connected to Mail")), true});
    if (proof.ready) {
        //: Onboarding, Proof step: checklist item; %@ is a language whose download finished.
        screen.rows.push_back(
            {withName(QT_TRANSLATE_NOOP("OnboardingTexts", "%@ is ready"), *proof.ready), true});
    } else if (proof.pending) {
        //: Onboarding, Proof step: checklist item; %@ is a language still downloading.
        screen.rows.push_back(
            {withName(QT_TRANSLATE_NOOP("OnboardingTexts", "%@ is still downloading"),
                      *proof.pending),
             false});
    }
    if (proof.worked) {
        screen.rows.push_back(
            {proof.workedLanguage
                 ? withName(
                       /*: Onboarding, Proof step: checklist item; %@ is the language of the
                           translated email. */
                       QT_TRANSLATE_NOOP("OnboardingTexts", "Tolvane translated %@"),
                       *proof.workedLanguage)
                 : text(
                       /*: Onboarding, Proof step: checklist item when the email's language is
                           not known. */
                       QT_TRANSLATE_NOOP("OnboardingTexts", "Tolvane translated an email")),
             true});
    }

    if (proof.worked && proof.workedLanguage) {
        screen.bannerLanguage = TranslationSettings::displayName(*proof.workedLanguage);
    } else if (proof.ready) {
        screen.bannerLanguage = TranslationSettings::displayName(*proof.ready);
    }

    if (proof.worked) {
        screen.explanation = text(
            //: Onboarding, Proof step: explanation once an email was translated.
            QT_TRANSLATE_NOOP("OnboardingTexts",
                              "Emails in languages set to Always translate now arrive translated, "
                              "with this banner "
                              "on top. Languages set to When I ask get a Translate button."));
    } else if (proof.ready && proof.readyIsOnRequest) {
        screen.explanation = withName(
            //: Onboarding, Proof step: both %@ are the sample email's language, set to When I ask.
            QT_TRANSLATE_NOOP(
                "OnboardingTexts",
                "Tolvane opens a short email in %@ in Mail. You chose When I ask for %@: click "
                "Translate on its banner, or Tolvane's icon at the top of the email."),
            *proof.ready);
    } else if (proof.ready) {
        screen.explanation = withName(
            //: Onboarding, Proof step: %@ is the sample email's language.
            QT_TRANSLATE_NOOP("OnboardingTexts",
                              "Tolvane opens a short email in %@ in Mail. It appears translated, "
                              "with this banner "
                              "on top."),
            *proof.ready);
    } else if (proof.pending) {
        screen.explanation = withName(
            //: Onboarding, Proof step: both %@ are the language still downloading.
            QT_TRANSLATE_NOOP("OnboardingTexts",
                              "%@ usually takes a few minutes. You can close this window: you'll "
                              "get a notification "
                              "when it's ready, and emails in %@ are translated from then on."),
            *proof.pending);
    } else {
        screen.explanation = text(
            //: Onboarding, Proof step: explanation when no sample email is available.
            QT_TRANSLATE_NOOP("OnboardingTexts",
                              "Open any email in one of your languages: it appears translated, or "
                              "with a Translate "
                              "button for languages set to When I ask."));
    }

    if (proof.worked) {
        screen.mainButton = text(QT_TRANSLATE_NOOP("OnboardingTexts", "Continue"));
        screen.mainAction = Action::advanceToDone;
    } else if (proof.ready) {
        //: Onboarding, Proof step: button that opens the sample email once more.
        screen.mainButton =
            proof.sampleOpened
                ? text(QT_TRANSLATE_NOOP("OnboardingTexts", "Open It Again"))
                : text(/*: Onboarding, Proof step: button that opens a sample email in Mail. */
                       QT_TRANSLATE_NOOP("OnboardingTexts", "Open Sample Email"));
        screen.mainAction = Action::openSample;
        screen.showsSkip = true;
    } else if (proof.pending) {
        //: Onboarding, Proof step: button that closes the window and waits for the download.
        screen.mainButton = text(QT_TRANSLATE_NOOP("OnboardingTexts", "Close and Notify Me"));
        screen.mainAction = Action::finishLater;
    } else {
        //: Onboarding, Proof step: button that ends the step.
        screen.mainButton = text(QT_TRANSLATE_NOOP("OnboardingTexts", "Finish"));
        screen.mainAction = Action::advanceToDone;
    }
    return screen;
}

ProofScreenModel::Panel ProofScreenModel::panel(const Proof& proof) {
    Panel panel;
    if (proof.worked) {
        panel.worked = true;
        panel.headline = text(QT_TRANSLATE_NOOP("OnboardingTexts", "It works"));
        panel.text = proof.workedLanguage
                         ? withName(
                               //: Setup panel: once the sample was translated; %@ is its language.
                               QT_TRANSLATE_NOOP(
                                   "OnboardingTexts",
                                   "Tolvane translated the sample from %@. The banner at the top "
                                   "of the email shows it, and Options changes it."),
                               *proof.workedLanguage)
                         : text(
                               //: Setup panel: once the sample was translated, language not known.
                               QT_TRANSLATE_NOOP(
                                   "OnboardingTexts",
                                   "Tolvane translated the sample. The banner at the top of the "
                                   "email shows it, and Options changes it."));
        panel.showsFinishSetup = true;
        return panel;
    }
    panel.headline = text(QT_TRANSLATE_NOOP("OnboardingTexts", "See it work"));
    panel.showsBackToTolvane = true;
    if (proof.ready && !proof.sampleOpened) {
        //: Setup panel: %@ is the sample email's language.
        panel.text =
            withName(QT_TRANSLATE_NOOP("OnboardingTexts",
                                       "Open a short email in %@. Mail shows it translated."),
                     *proof.ready);
        panel.showsOpenSample = true;
    } else if (proof.ready) {
        panel.showsWaiting = true;
        if (proof.sampleSlow) {
            //: Setup panel: help when the sample has not been translated yet.
            panel.slowHint = text(QT_TRANSLATE_NOOP(
                "OnboardingTexts",
                "Nothing yet? Click the sample email in Mail, or open it again."));
        }
    } else if (proof.pending) {
        //: Setup panel: %@ is the language still downloading.
        panel.text =
            withName(QT_TRANSLATE_NOOP(
                         "OnboardingTexts",
                         "%@ is still downloading. You'll get a notification when it's ready."),
                     *proof.pending);
    } else {
        //: Setup panel: when no sample email is available.
        panel.text = text(QT_TRANSLATE_NOOP(
            "OnboardingTexts", "Open any email in one of your languages to see Tolvane at work."));
    }
    return panel;
}

std::vector<ProofScreenModel::Fact> ProofScreenModel::doneFacts() {
    return {
        //: Onboarding, Done step: first point, title.
        {"character.bubble",
         text(QT_TRANSLATE_NOOP("OnboardingTexts", "A banner shows when an email was translated.")),
         //: Onboarding, Done step: first point, text.
         text(QT_TRANSLATE_NOOP(
             "OnboardingTexts",
             "It names the original language. Languages set to When I ask get a Translate button "
             "instead."))},
        //: Onboarding, Done step: second point, title.
        {"slider.horizontal.3",
         text(QT_TRANSLATE_NOOP("OnboardingTexts", "Options changes it for one email.")),
         //: Onboarding, Done step: second point, text.
         text(QT_TRANSLATE_NOOP(
             "OnboardingTexts",
             "Show the original, or pick the right language if Tolvane guessed wrong."))},
        //: Onboarding, Done step: third point, title.
        {"lock.shield",
         text(QT_TRANSLATE_NOOP("OnboardingTexts", "Emails in your language are never touched.")),
         //: Onboarding, Done step: third point, text.
         text(QT_TRANSLATE_NOOP(
             "OnboardingTexts",
             "Everything is translated on this Mac. Your emails never leave it."))},
    };
}

std::string ProofScreenModel::bannerText(const std::string& languageName) {
    //: Banner preview in onboarding; %@ is the sample's language.
    return OnboardingTexts::format("Translated from %@", {languageName});
}

std::string ProofScreenModel::bannerAccessibleName(const std::string& languageName) {
    //: Accessible description of the banner preview; %@ is the sample's language.
    return OnboardingTexts::format(
        "Preview of the banner: Translated from %@, with an Options button", {languageName});
}

}  // namespace tolvane
