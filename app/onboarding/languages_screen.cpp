#include "app/onboarding/languages_screen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/onboarding/languages_screen_model.h"
#include "app/onboarding/onboarding_flow.h"
#include "app/onboarding/onboarding_texts.h"
#include "app/onboarding/onboarding_widgets.h"
#include "app/onboarding/rounded_box.h"
#include "app/onboarding/settings_problem_note.h"
#include "app/settings/language_downloads.h"
#include "app/settings/translation_settings_store.h"
#include "platform/appkit/symbol_image.h"
#include "shared/translation_settings.h"

namespace tolvane {

using namespace OnboardingWidgets;

namespace {

QString modeTitle(TranslationSettings::LanguageMode mode) {
    if (mode == TranslationSettings::LanguageMode::automatic) {
        //: A picked language's choice: its emails are translated as they arrive.
        return qt(OnboardingTexts::localized("Always translate"));
    }
    //: A picked language's choice: its emails get a Translate button on the banner.
    return qt(OnboardingTexts::localized("When I ask"));
}

}  // namespace

LanguageChip::LanguageChip(const std::string& code, bool selected, bool ready,
                           std::function<void()> action, QWidget* parent)
    : QPushButton(parent), code_(code) {
    setObjectName(qt("languageChip-" + code));
    setCheckable(true);
    setChecked(selected);
    setAutoDefault(false);
    // A click does not leave a focus ring on the chip; the keyboard still reaches it.
    setFocusPolicy(Qt::TabFocus);
    setMinimumSize(150, 34);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto chip = LanguagesScreenModel::chip(code, selected, ready);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 2, 10, 2);
    row->setSpacing(6);
    row->addWidget(symbol(chip.symbol, selected ? SymbolImage::accent() : SymbolImage::secondary(),
                          16, "languageChipSymbol", this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(qt(chip.name), this);
    name->setObjectName("languageChipName");
    name->setTextFormat(Qt::PlainText);
    texts->addWidget(name);
    if (!chip.caption.empty()) {
        auto* caption = textLabel(chip.caption, "languageChipCaption", this, true);
        applyFont(caption, caption->font().pointSizeF() * 0.8);
        texts->addWidget(caption);
        setMinimumHeight(40);
    }
    row->addLayout(texts, 1);
    setAccessibleName(qt(chip.name));
    connect(this, &QPushButton::clicked, this, [this, action = std::move(action)] {
        // The model decides; the chip shows what it says at the next redraw.
        setChecked(!isChecked());
        if (action) action();
    });
}

void LanguageChip::paintEvent(QPaintEvent*) {
    // Its own rounded shape instead of the style's button: the accent at 12 % with an outline at
    // 60 % when chosen, else the text colour at 4 % with an outline at 10 %. Keyboard focus makes
    // the outline the full accent.
    QPainter painter(this);
    const QPalette& colours = palette();
    const bool selected = isChecked();
    const QColor tint = selected ? RoundedBox::accent(colours) : RoundedBox::primary(colours);
    const QColor outline = hasFocus() ? RoundedBox::accent(colours)
                                      : RoundedBox::withOpacity(tint, selected ? 0.60 : 0.10);
    RoundedBox::paint(painter, rect(), cornerRadius,
                      RoundedBox::withOpacity(tint, selected ? 0.12 : 0.04), outline,
                      hasFocus() ? 2.0 : 1.0);
}

LanguageModeRows::LanguageModeRows(OnboardingFlow& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("languageModeRows");
    setMaximumWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        //: Onboarding, Languages step: explanation of the When I ask choice.
        textLabel(OnboardingTexts::localized(
                      "Choose When I ask for languages you read yourself: their emails "
                      "stay as written, with a Translate button."),
                  "languageModeExplanation", this, true));
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    column->addLayout(rows_);
    connect(&model_, &OnboardingFlow::changed, this, &LanguageModeRows::render);
    render();
}

void LanguageModeRows::render() {
    const auto& selected = model_.selected();
    const auto& whenAsked = model_.whenAsked();
    if (selected == shownCodes_ && whenAsked == shownWhenAsked_) return;
    shownCodes_ = selected;
    shownWhenAsked_ = whenAsked;
    // Rebuilt later than the click that may have caused this redraw, never from inside it.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const auto& code : selected) {
        auto* row = new QWidget(this);
        row->setObjectName(qt("languageModeRow-" + code));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(qt(TranslationSettings::displayName(code)), row);
        name->setTextFormat(Qt::PlainText);
        line->addWidget(name);
        line->addStretch(1);
        auto* group = new QButtonGroup(row);
        group->setExclusive(true);
        auto* always =
            new QPushButton(modeTitle(TranslationSettings::LanguageMode::automatic), row);
        always->setObjectName("modeAlways");
        auto* asked = new QPushButton(modeTitle(TranslationSettings::LanguageMode::onRequest), row);
        asked->setObjectName("modeWhenAsked");
        for (auto* button : {always, asked}) {
            button->setCheckable(true);
            button->setAutoDefault(false);
            group->addButton(button);
            line->addWidget(button);
        }
        const bool isAsked = whenAsked.count(code) != 0;
        (isAsked ? asked : always)->setChecked(true);
        row->setAccessibleName(qt(TranslationSettings::displayName(code)));
        connect(always, &QPushButton::clicked, this,
                [this, code] { model_.setWhenAsked(code, false); });
        connect(asked, &QPushButton::clicked, this,
                [this, code] { model_.setWhenAsked(code, true); });
        rows_->addWidget(row);
    }
}

LanguagesScreen::LanguagesScreen(OnboardingFlow& model, TranslationSettingsStore& store,
                                 LanguageDownloads& downloads,
                                 PresentAddLanguage presentAddLanguage, std::string limitsText,
                                 QWidget* parent)
    : QWidget(parent),
      model_(model),
      store_(store),
      downloads_(downloads),
      presentAddLanguage_(std::move(presentAddLanguage)) {
    setObjectName("languagesScreen");
    // The choices scroll when the window is lower than they need; Back and Continue stay in view.
    auto* screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("languagesScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    body->setObjectName("languagesBody");
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(32, 32, 32, 12);
    column->setSpacing(20);
    auto* heading = textLabel(LanguagesScreenModel::heading(), "languagesHeading", this);
    heading->setAlignment(Qt::AlignCenter);
    applyTitleFont(heading, 24);
    column->addWidget(heading);
    explanation_ = textLabel({}, "languagesExplanation", this, true);
    explanation_->setAlignment(Qt::AlignCenter);
    // A fixed width like the notes': a wrapped line whose height followed the viewport would be
    // measured before a scroll bar takes its share, and the last note would lose its last line.
    column->addWidget(explanation_, 0, Qt::AlignHCenter);

    auto* grid = new QWidget(this);
    grid->setObjectName("languageChips");
    chips_ = new QGridLayout(grid);
    chips_->setContentsMargins(2, 0, 2, 0);
    chips_->setSpacing(10);
    column->addWidget(grid);
    more_ = new QPushButton(SymbolImage::icon("plus", palette().color(QPalette::ButtonText)),
                            //: Onboarding, Languages step: button that shows more languages to
                            //: choose from.
                            qt(OnboardingTexts::localized("More…")), this);
    more_->setObjectName("moreLanguagesButton");
    more_->setAutoDefault(false);
    more_->setMinimumSize(150, 34);
    more_->setEnabled(static_cast<bool>(presentAddLanguage_));
    connect(more_, &QPushButton::clicked, this, &LanguagesScreen::showMore);

    modeRows_ = new LanguageModeRows(model_, this);
    // Fixed widths let the wrapped lines below take their full height.
    modeRows_->setFixedWidth(520);
    column->addWidget(modeRows_, 0, Qt::AlignHCenter);

    auto* notes = new QWidget(this);
    notes->setObjectName("languagesNotes");
    notes->setFixedWidth(520);
    auto* noteColumn = new QVBoxLayout(notes);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(8);
    downloadNoteRow_ = new QWidget(notes);
    downloadNoteRow_->setObjectName("downloadNoteRow");
    auto* noteRow = new QHBoxLayout(downloadNoteRow_);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(6);  // the note's fixed width below counts on it
    noteRow->addWidget(symbol("arrow.down.circle", SymbolImage::secondary(), 16,
                              "downloadNoteSymbol", downloadNoteRow_),
                       0, Qt::AlignTop);
    downloadNote_ = textLabel({}, "downloadNote", downloadNoteRow_, true);
    noteRow->addWidget(downloadNote_, 1);
    noteColumn->addWidget(downloadNoteRow_);
    //: Onboarding, Languages step: checkbox to get a notification as each download ends.
    notify_ = new QCheckBox(qt(OnboardingTexts::localized("Notify me when each language is ready")),
                            notes);
    notify_->setObjectName("notifyWhenReadyToggle");
    connect(notify_, &QCheckBox::toggled, this, [this](bool on) { model_.setNotifyWhenReady(on); });
    noteColumn->addWidget(notify_);
    if (!limitsText.empty()) {
        auto* limitsRow = new QHBoxLayout;
        limitsRow->setSpacing(6);  // the note's fixed width below counts on it
        limitsRow->addWidget(
            symbol("info.circle", SymbolImage::secondary(), 16, "limitsSymbol", notes), 0,
            Qt::AlignTop);
        auto* limits = textLabel(limitsText, "translationLimitsNote", notes, true);
        // The note names the languages not yet translatable and may wrap to several lines.
        fitWrapped(limits, 520 - 16 - 6);
        limitsRow->addWidget(limits, 1);
        noteColumn->addLayout(limitsRow);
    }
    column->addWidget(notes, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(body);
    screen->addWidget(scroll, 1);
    // Beside the buttons, where the refused Continue was clicked.
    settingsProblem_ = new SettingsProblemNote(store_, 520, this);
    screen->addWidget(settingsProblem_, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(32, 8, 32, 32);
    buttons->setSpacing(16);
    buttons->addStretch(1);
    //: Onboarding: button that goes back one step.
    auto* back = new QPushButton(qt(OnboardingTexts::localized("Back")), this);
    back->setObjectName("languagesBackButton");
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, [this] { model_.backToWelcome(); });
    buttons->addWidget(back);
    continue_ = new OnboardingButton(
        {}, [this] { confirm(); }, this);
    continue_->setObjectName("languagesContinueButton");
    buttons->addWidget(continue_);
    buttons->addStretch(1);
    screen->addLayout(buttons);

    connect(&model_, &OnboardingFlow::changed, this, &LanguagesScreen::render);
    connect(&downloads_, &LanguageDownloads::changed, this, &LanguagesScreen::render);
    connect(&store_, &TranslationSettingsStore::changed, this, &LanguagesScreen::render);
    render();
}

void LanguagesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.prepare(store_.settings());
}

void LanguagesScreen::showMore() {
    if (!presentAddLanguage_) return;
    const std::string base = store_.settings().baseLanguage;
    std::set<std::string> present = {TranslationSettings::normalizedLanguage(base)};
    for (const auto& code : model_.candidateCodes(base)) present.insert(code);
    presentAddLanguage_(
        this, present, liveness_.guard([this](const std::string& code) { model_.addExtra(code); }));
}

void LanguagesScreen::confirm() {
    if (confirming_) return;
    confirming_ = true;
    render();
    model_.confirmLanguages(store_, liveness_.guard([this](const ::tolvane::Status& saved) {
        confirming_ = false;
        if (!saved.ok()) {
            //: Onboarding, Languages step: said first when the chosen languages could not be
            //: saved; the settings problem follows.
            settingsProblem_->setRefused(
                OnboardingTexts::localized("Your languages weren't saved."));
        }
        render();
    }));
}

void LanguagesScreen::render() {
    const std::string base = store_.settings().baseLanguage;
    explanation_->setText(qt(LanguagesScreenModel::explanation(base)));
    fitWrapped(explanation_, 520);
    downloadNote_->setText(qt(LanguagesScreenModel::downloadNote(base)));
    fitWrapped(downloadNote_, 520 - 16 - 6);

    // The chips, rebuilt after the click that caused this redraw has ended.
    chips_->removeWidget(more_);
    while (QLayoutItem* item = chips_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto& selected = model_.selected();
    const int columns = std::max(1, (std::max(width(), 620) - 64 + 10) / 160);
    int index = 0;
    for (const auto& code : model_.candidateCodes(base)) {
        const bool isSelected = std::find(selected.begin(), selected.end(), code) != selected.end();
        const auto status = downloads_.status(code);
        auto* chip = new LanguageChip(
            code, isSelected, status && *status == LanguageDownloads::Status::ready,
            [this, code] { model_.toggle(code); }, chips_->parentWidget());
        chips_->addWidget(chip, index / columns, index % columns);
        ++index;
    }
    chips_->addWidget(more_, index / columns, index % columns);

    modeRows_->setVisible(LanguagesScreenModel::showsModeRows(selected.size()));
    const size_t pending = model_.pendingDownloads().size();
    {
        const QSignalBlocker blocker(notify_);
        notify_->setChecked(model_.notifyWhenReady());
    }
    notify_->setEnabled(LanguagesScreenModel::notifyEnabled(pending));
    downloadNoteRow_->setVisible(LanguagesScreenModel::showsDownloadNote(pending));
    continue_->setText(qt(LanguagesScreenModel::continueTitle(pending)));
    continue_->setEnabled(LanguagesScreenModel::continueEnabled(selected.size(), confirming_));
}

}  // namespace tolvane
