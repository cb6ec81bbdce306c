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
    screen.title = proof.worked ? text("It works") : text("See it work");

    screen.rows.push_back({text("Connected to Mail"), true});
    if (proof.ready) {
        screen.rows.push_back({withName("%@ is ready", *proof.ready), true});
    } else if (proof.pending) {
        screen.rows.push_back({withName("%@ is still downloading", *proof.pending), false});
    }
    if (proof.worked) {
        screen.rows.push_back({proof.workedLanguage
                                   ? withName("Tolvane translated %@", *proof.workedLanguage)
                                   : text("Tolvane translated an email"),
                               true});
    }

    if (proof.worked && proof.workedLanguage) {
        screen.bannerLanguage = TranslationSettings::displayName(*proof.workedLanguage);
    } else if (proof.ready) {
        screen.bannerLanguage = TranslationSettings::displayName(*proof.ready);
    }

    if (proof.worked) {
        screen.explanation = text(
            "Emails in languages set to Always translate now arrive translated, with this banner "
            "on top. Languages set to When I ask get a Translate button.");
    } else if (proof.ready && proof.readyIsOnRequest) {
        screen.explanation = withName(
            "Tolvane opens a short email in %@ in Mail. You chose When I ask for %@: click "
            "Translate on its banner, or Tolvane's icon at the top of the email.",
            *proof.ready);
    } else if (proof.ready) {
        screen.explanation = withName(
            "Tolvane opens a short email in %@ in Mail. It appears translated, with this banner "
            "on top.",
            *proof.ready);
    } else if (proof.pending) {
        screen.explanation = withName(
            "%@ usually takes a few minutes. You can close this window: you'll get a notification "
            "when it's ready, and emails in %@ are translated from then on.",
            *proof.pending);
    } else {
        screen.explanation = text(
            "Open any email in one of your languages: it appears translated, or with a Translate "
            "button for languages set to When I ask.");
    }

    if (proof.worked) {
        screen.mainButton = text("Continue");
        screen.mainAction = Action::advanceToDone;
    } else if (proof.ready) {
        screen.mainButton = proof.sampleOpened ? text("Open It Again") : text("Open Sample Email");
        screen.mainAction = Action::openSample;
        screen.showsSkip = true;
    } else if (proof.pending) {
        screen.mainButton = text("Close and Notify Me");
        screen.mainAction = Action::finishLater;
    } else {
        screen.mainButton = text("Finish");
        screen.mainAction = Action::advanceToDone;
    }
    return screen;
}

ProofScreenModel::Panel ProofScreenModel::panel(const Proof& proof) {
    Panel panel;
    if (proof.worked) {
        panel.worked = true;
        panel.headline = text("It works");
        panel.text = proof.workedLanguage
                         ? withName(
                               "Tolvane translated the sample from %@. The banner at the top "
                               "of the email shows it, and Options changes it.",
                               *proof.workedLanguage)
                         : text(
                               "Tolvane translated the sample. The banner at the top of the "
                               "email shows it, and Options changes it.");
        panel.showsFinishSetup = true;
        return panel;
    }
    panel.headline = text("See it work");
    panel.showsBackToTolvane = true;
    if (proof.ready && !proof.sampleOpened) {
        panel.text = withName("Open a short email in %@. Mail shows it translated.", *proof.ready);
        panel.showsOpenSample = true;
    } else if (proof.ready) {
        panel.showsWaiting = true;
        if (proof.sampleSlow) {
            panel.slowHint = text("Nothing yet? Click the sample email in Mail, or open it again.");
        }
    } else if (proof.pending) {
        panel.text = withName("%@ is still downloading. You'll get a notification when it's ready.",
                              *proof.pending);
    } else {
        panel.text = text("Open any email in one of your languages to see Tolvane at work.");
    }
    return panel;
}

std::vector<ProofScreenModel::Fact> ProofScreenModel::doneFacts() {
    return {
        {"character.bubble", text("A banner shows when an email was translated."),
         text("It names the original language. Languages set to When I ask get a Translate button "
              "instead.")},
        {"slider.horizontal.3", text("Options changes it for one email."),
         text("Show the original, or pick the right language if Tolvane guessed wrong.")},
        {"lock.shield", text("Emails in your language are never touched."),
         text("Everything is translated on this Mac. Your emails never leave it.")},
    };
}

std::string ProofScreenModel::bannerText(const std::string& languageName) {
    return OnboardingTexts::format("Translated from %@", {languageName});
}

std::string ProofScreenModel::bannerAccessibleName(const std::string& languageName) {
    return OnboardingTexts::format(
        "Preview of the banner: Translated from %@, with an Options button", {languageName});
}

}  // namespace tolvane
