/*
 * Shows an unreadable settings file as a warning symbol beside a title and a body text. The
 * constructor builds the widgets once with empty texts, and render() then fills, shows or hides
 * them from what the store reports. It runs at construction, on each change of the store and after
 * setRefused(). The refused sentence is kept between these runs until the file reads again.
 */
#include "app/onboarding/settings_problem_note.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/onboarding/onboarding_widgets.h"
#include "app/settings/home_header_model.h"
#include "app/settings/translation_settings_store.h"
#include "platform/appkit/symbol_image.h"
#include "shared/settings_file_problem.h"

namespace tolvane {

using namespace OnboardingWidgets;

namespace {

constexpr int symbolSize = 16;
constexpr int symbolSpacing = 6;
const QColor warningOrange(0xff, 0x95, 0x00);

}  // namespace

SettingsProblemNote::SettingsProblemNote(TranslationSettingsStore& store, int width,
                                         QWidget* parent)
    : QWidget(parent), store_(store), width_(width) {
    setObjectName("settingsProblemNote");
    setFixedWidth(width);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(symbolSpacing);
    row->addWidget(symbol("exclamationmark.triangle.fill", warningOrange, symbolSize,
                          "settingsProblemSymbol", this),
                   0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = textLabel({}, "settingsProblemTitle", this);
    applyFont(title_, title_->font().pointSizeF(), true);
    body_ = textLabel({}, "settingsProblemBody", this, true);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(title_);
    texts->addWidget(body_);
    row->addLayout(texts, 1);
    connect(&store_, &TranslationSettingsStore::changed, this, &SettingsProblemNote::render);
    render();
}

void SettingsProblemNote::setRefused(const std::string& sentence) {
    refused_ = sentence;
    render();
}

void SettingsProblemNote::render() {
    const auto problem = store_.settingsFileProblem();
    // Cleared before the note hides, so a later problem does not open with a sentence about an
    // earlier refusal. A sentence set while the file reads is dropped here at once.
    if (!problem) refused_.clear();
    setVisible(problem.has_value());
    if (!problem) return;
    // The settings window's card, so both say the same of the same file.
    const FixItCardModel card =
        fixItCard(HomeProblem::settingsUnreadable(*problem), false, false, std::nullopt);
    title_->setText(qt(refused_.empty() ? card.title : refused_ + " " + card.title));
    body_->setText(qt(card.body));
    // The row has no margins, so the texts get what the symbol and the gap leave: a note 440 wide
    // leaves 440 - 16 - 6 = 418. The fitting comes after setText because the height depends on the
    // new text.
    const int textWidth = width_ - symbolSize - symbolSpacing;
    fitWrapped(title_, textWidth);
    fitWrapped(body_, textWidth);
}

}  // namespace tolvane
