#include "app/onboarding/welcome_screen.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/onboarding/onboarding_flow.h"
#include "app/onboarding/onboarding_texts.h"
#include "app/onboarding/onboarding_widgets.h"
#include "app/onboarding/sample_email_card.h"
#include "app/onboarding/settings_problem_note.h"
#include "app/onboarding/welcome_screen_model.h"
#include "app/settings/translation_settings_store.h"
#include "platform/appkit/picker.h"
#include "platform/appkit/symbol_image.h"
#include "shared/translation_settings.h"

namespace tolvane {

using namespace OnboardingWidgets;

WelcomeScreen::WelcomeScreen(OnboardingFlow& model, TranslationSettingsStore& store,
                             std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent), model_(model), store_(store) {
    setObjectName("welcomeScreen");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);
    column->addStretch(1);
    column->addWidget(new TolvaneHelperImage(64, this), 0, Qt::AlignHCenter);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(8);
    //: Onboarding, Welcome step: headline.
    auto* headline = textLabel(OnboardingTexts::localized("Read any email in your language"),
                               "welcomeHeadline", this);
    headline->setAlignment(Qt::AlignCenter);
    applyTitleFont(headline, 30);
    heading->addWidget(headline);
    auto* privacy = new QHBoxLayout;
    privacy->addStretch(1);
    privacy->addWidget(
        symbol("lock.fill", SymbolImage::secondary(), 14, "welcomePrivacySymbol", this));
    auto* privacyText =
        //: Onboarding, Welcome step: caption under the headline.
        textLabel(OnboardingTexts::localized("Translated on this Mac. Your emails never leave it."),
                  "welcomePrivacy", this, true);
    privacyText->setWordWrap(false);
    privacy->addWidget(privacyText);
    privacy->addStretch(1);
    heading->addLayout(privacy);
    column->addLayout(heading);

    card_ = new SampleEmailCard("es", store_.settings().baseLanguage, std::move(clock), this);
    card_->setMinimumWidth(380);
    column->addWidget(card_, 0, Qt::AlignHCenter);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->addStretch(1);
    //: Label of the menu that chooses the language emails are translated into.
    auto* pickerLabel = new QLabel(qt(OnboardingTexts::localized("Translate into")), this);
    pickerRow->addWidget(pickerLabel);
    picker_ = new Picker(this);
    picker_->setObjectName("translateIntoPicker");
    picker_->setMaximumWidth(280);
    pickerLabel->setBuddy(picker_);
    pickerRow->addWidget(picker_);
    pickerRow->addStretch(1);
    column->addLayout(pickerRow);
    settingsProblem_ = new SettingsProblemNote(store_, 520, this);
    column->addWidget(settingsProblem_, 0, Qt::AlignHCenter);
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const std::string code = picker_->itemData(index).toString().toStdString();
        if (code.empty() || code == store_.settings().baseLanguage) return;
        // A refused change leaves the picker on the language the store has (render()).
        if (!store_.update([code](TranslationSettings& s) { s.baseLanguage = code; }).ok()) {
            //: Onboarding, Welcome step: said first when the language chosen under "Translate
            //: into" could not be saved; %@ is that language. The settings problem follows.
            settingsProblem_->setRefused(OnboardingTexts::format(
                "%@ wasn't saved.", {TranslationSettings::displayName(code)}));
        }
    });

    column->addStretch(1);
    auto* start = new OnboardingButton(
        //: Onboarding, Welcome step: main button; the setup takes about two minutes.
        qt(OnboardingTexts::localized("Set Up · 2 Minutes")),
        [this] { model_.advance(OnboardingState::Step::languages); }, this);
    start->setObjectName("setUpButton");
    column->addWidget(start, 0, Qt::AlignHCenter);
    //: Onboarding, Welcome step: link that skips setup.
    auto* skip = linkButton(OnboardingTexts::localized("Skip setup"), "skipSetupButton", this);
    connect(skip, &QPushButton::clicked, this, [this] { model_.finish(true); });
    column->addWidget(skip, 0, Qt::AlignHCenter);

    connect(&store_, &TranslationSettingsStore::changed, this, &WelcomeScreen::render);
    render();
}

void WelcomeScreen::render() {
    const std::string base = store_.settings().baseLanguage;
    // Only a language that really reaches the base is shown translated; else no sample at all.
    const auto source = WelcomeScreenModel::sampleSource(base, model_.suggestions(base));
    // While the settings cannot be read or saved, their note takes the sample's place, so the
    // step's buttons stay in view.
    card_->setVisible(source.has_value() && !store_.settingsFileProblem());
    if (source) card_->setLanguages(*source, base);

    const auto entries = WelcomeScreenModel::pickerEntries(store_.baseLanguageOptions(), base);
    const QSignalBlocker blocker(picker_);
    if (entries != shownEntries_) {
        picker_->clear();
        for (const auto& code : entries) {
            picker_->addItem(qt(TranslationSettings::displayName(code)), qt(code));
        }
        shownEntries_ = entries;
    }
    const int current = picker_->findData(qt(base));
    if (picker_->currentIndex() != current) picker_->setCurrentIndex(current);
}

}  // namespace tolvane
