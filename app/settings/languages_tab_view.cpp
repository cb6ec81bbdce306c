#include "app/settings/languages_tab_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/settings/add_language_model.h"
#include "app/settings/language_row_view.h"
#include "app/settings/languages_tab_model.h"
#include "app/settings/settings_rows.h"
#include "app/settings/settings_style.h"
#include "app/settings/settings_view_text.h"
#include "app/settings/translation_settings_store.h"

namespace tolvane {

LanguagesTabView::LanguagesTabView(TranslationSettingsStore& store, Actions actions,
                                   QWidget* parent)
    : QWidget(parent), store_(store), actions_(std::move(actions)) {
    setObjectName("languagesTab");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 20);
    auto* header = new QHBoxLayout;
    header->addStretch(1);
    //: Languages tab: a language's choice, translate on arrival.
    auto* translate =
        SettingsStyle::caption(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Translate")), this);
    translate->setWordWrap(false);
    header->addWidget(translate);
    header->addSpacing(36);
    layout->addLayout(header);

    auto* section = new QWidget(this);
    section->setObjectName("languagesSection");
    SettingsStyle::makeCard(section);
    rows_ = new QVBoxLayout(section);
    rows_->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(section);
    //: Languages tab: button that opens the add-language sheet.
    auto* add = new QPushButton(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Add Language…")));
    add->setObjectName("addLanguageButton");
    add->setFlat(true);
    connect(add, &QPushButton::clicked, this, [this] {
        if (actions_.addLanguage) actions_.addLanguage();
    });
    rows_->addWidget(add, 0, Qt::AlignLeft);

    footer_ = new QWidget(this);
    footer_->setObjectName("languagesFooter");
    footerLayout_ = new QVBoxLayout(footer_);
    footerLayout_->setContentsMargins(4, 6, 4, 0);
    footerLayout_->setSpacing(6);
    layout->addWidget(footer_);
    layout->addStretch(1);

    connect(&store_, &TranslationSettingsStore::changed, this, &LanguagesTabView::refresh);
    connect(&store_, &TranslationSettingsStore::didReload, this, &LanguagesTabView::refresh);
    refresh();
}

// A row whose controls stay the same kind is updated in place: rebuilding it would close a mode
// picker the user holds open, and the store changes often (the extension's status record alone
// every half minute). Only a row that needs other controls is made anew.
void LanguagesTabView::refresh() {
    const HomeValues values = HomeValues::of(store_);
    std::vector<QPointer<LanguageRowView>> before = std::move(shown_);
    shown_.clear();
    for (const auto& row : languageRows(values)) {
        const int position = static_cast<int>(shown_.size());
        auto kept = std::find_if(before.begin(), before.end(),
                                 [&row](const auto& shown) { return shown && shown->fits(row); });
        QPointer<LanguageRowView> view;
        if (kept != before.end()) {
            view = *kept;
            before.erase(kept);
            view->setRow(row);
            if (rows_->indexOf(view) != position) rows_->removeWidget(view);
        } else {
            view = makeRow(row);
        }
        if (rows_->indexOf(view) != position) rows_->insertWidget(position, view);
        shown_.push_back(view);
    }
    for (const auto& gone : before) {
        if (!gone) continue;
        rows_->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    refreshFooter(values);
}

LanguageRowView* LanguagesTabView::makeRow(const LanguageRowModel& row) {
    auto* view = new LanguageRowView(row);
    connect(view, &LanguageRowView::downloadClicked, this, [this](const std::string& code) {
        if (actions_.startDownload) actions_.startDownload(code);
    });
    connect(view, &LanguageRowView::modeChosen, this,
            [this](TranslationSettings::LanguageMode mode, const std::string& code) {
                store_.setMode(mode, code);
            });
    connect(view, &LanguageRowView::removeClicked, this,
            [this](const std::string& code) { store_.removeLanguage(code); });
    return view;
}

// The footer is made again only when its texts changed (they follow the base language and
// whether every row is translatable).
void LanguagesTabView::refreshFooter(const HomeValues& values) {
    auto footerTexts = languagesFooterTexts(values);
    if (footerTexts_ == footerTexts) return;
    footerTexts_ = footerTexts;
    SettingsRows::clear(footerLayout_);
    int index = 0;
    for (const auto& line : footerTexts) {
        auto* label = SettingsStyle::caption(QString::fromStdString(line), footer_);
        label->setObjectName(QStringLiteral("languagesFooterText%1").arg(index++));
        footerLayout_->addWidget(label);
    }
    const TranslationLimits limits = translationLimitsText(store_.settings().baseLanguage);
    auto* limitsBox = new QWidget(footer_);
    limitsBox->setObjectName("translationLimitsText");
    auto* limitsLayout = new QVBoxLayout(limitsBox);
    limitsLayout->setContentsMargins(0, 0, 0, 0);
    limitsLayout->setSpacing(4);
    limitsLayout->addWidget(SettingsStyle::caption(QString::fromStdString(limits.languages)));
    limitsLayout->addWidget(SettingsStyle::caption(QString::fromStdString(limits.length)));
    footerLayout_->addWidget(limitsBox);
    //: Languages tab: button that shows the installed translation languages.
    auto* open = SettingsRows::linkButton(
        settingsText(
            QT_TRANSLATE_NOOP("SettingsTexts", "Open Translation Languages in System Settings")),
        "openTranslationLanguagesButton", footer_);
    // Where the desktop has no program for folders, the opener fails after the click: say so
    // here, with the folder, rather than only in the log.
    openProblem_ = SettingsStyle::caption({}, footer_);
    openProblem_->setObjectName("openTranslationLanguagesProblem");
    openProblem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    openProblem_->hide();
    connect(open, &QPushButton::clicked, this, [this] {
        if (!actions_.openTranslationLanguages) return;
        openProblem_->hide();
        QPointer<QLabel> label = openProblem_;
        actions_.openTranslationLanguages(
            [label](const std::string& folder, std::optional<std::string> problem) {
                if (!label) return;
                //: Error; the first %@ is a folder's path, the second the reason.
                label->setText(QString::fromStdString(SettingsTexts::format(
                    "Couldn't open the folder %@: %@.", {folder, problem.value_or("")})));
                label->setVisible(problem.has_value());
            });
    });
    footerLayout_->addWidget(open, 0, Qt::AlignLeft);
    footerLayout_->addWidget(openProblem_);
}

}  // namespace tolvane
