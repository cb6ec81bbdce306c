#include "app/settings/languages_tab_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/settings/add_language_model.h"
#include "app/settings/languages_tab_model.h"
#include "app/settings/settings_style.h"
#include "app/settings/settings_texts.h"
#include "app/settings/translation_settings_store.h"
#include "platform/appkit/symbol_image.h"

namespace tolvane {

namespace {

QString text(const std::string& key) {
    return QString::fromStdString(SettingsTexts::localized(key));
}

QString modeTitle(TranslationSettings::LanguageMode mode) {
    switch (mode) {
        case TranslationSettings::LanguageMode::automatic:
            //: A language's mode in its row's picker: its emails are translated as they arrive.
            return text(QT_TRANSLATE_NOOP("SettingsTexts", "Always translate"));
        case TranslationSettings::LanguageMode::onRequest:
            //: A language's mode in its row's picker: its emails get a Translate button.
            return text(QT_TRANSLATE_NOOP("SettingsTexts", "When I ask"));
        case TranslationSettings::LanguageMode::never:
            //: A language's mode in its row's picker: its emails are never translated.
            return text(QT_TRANSLATE_NOOP("SettingsTexts", "Never translate"));
    }
    return text(QT_TRANSLATE_NOOP("SettingsTexts", "When I ask"));
}

void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout()) clear(inner);
        delete item;
    }
}

// Whether a row shown as `shown` has the controls `row` needs, so it can be updated in place.
bool sameControls(const LanguageRowModel& shown, const LanguageRowModel& row) {
    return shown.code == row.code && shown.showsDownloadControl == row.showsDownloadControl &&
           shown.downloading == row.downloading && shown.showsModePicker == row.showsModePicker;
}

}  // namespace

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
        SettingsStyle::caption(text(QT_TRANSLATE_NOOP("SettingsTexts", "Translate")), this);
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
    auto* add = new QPushButton(text(QT_TRANSLATE_NOOP("SettingsTexts", "Add Language…")));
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
    std::vector<ShownRow> before = std::move(shown_);
    shown_.clear();
    for (const auto& row : languageRows(values)) {
        const int position = static_cast<int>(shown_.size());
        auto kept = std::find_if(before.begin(), before.end(), [&row](const ShownRow& shown) {
            return shown.widget && sameControls(shown.row, row);
        });
        if (kept != before.end()) {
            if (!(kept->row == row)) updateRow(*kept->widget, row);
            if (rows_->indexOf(kept->widget) != position) {
                rows_->removeWidget(kept->widget);
                rows_->insertWidget(position, kept->widget);
            }
            shown_.push_back({kept->widget, row});
            before.erase(kept);
            continue;
        }
        auto* widget = new QWidget;
        const QString code = QString::fromStdString(row.code);
        widget->setObjectName("languageRow_" + code);
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(10);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* name = new QLabel(QString::fromStdString(row.name), widget);
        name->setObjectName("languageName_" + code);
        name->setTextFormat(Qt::PlainText);
        names->addWidget(name);
        // Always made, hidden without a detail, so a row whose detail comes or goes is updated
        // in place.
        auto* detail =
            SettingsStyle::caption(QString::fromStdString(row.detail.value_or("")), widget);
        detail->setObjectName("languageDetail_" + code);
        detail->setVisible(row.detail.has_value());
        names->addWidget(detail);
        line->addLayout(names, 1);
        if (row.showsDownloadControl) {
            if (row.downloading) {
                auto* spinner = new QProgressBar(widget);
                spinner->setObjectName("languageSpinner_" + code);
                spinner->setRange(0, 0);
                spinner->setTextVisible(false);
                spinner->setFixedWidth(36);
                line->addWidget(spinner);
            } else {
                auto* download =
                    new QPushButton(text(QT_TRANSLATE_NOOP("SettingsTexts", "Download")), widget);
                download->setObjectName("languageDownload_" + code);
                const std::string rowCode = row.code;
                connect(download, &QPushButton::clicked, this, [this, rowCode] {
                    if (actions_.startDownload) actions_.startDownload(rowCode);
                });
                line->addWidget(download);
            }
        }
        if (!row.showsModePicker) {
            //: Languages tab: a language's choice, never translate.
            auto* never = SettingsStyle::caption(
                text(QT_TRANSLATE_NOOP("SettingsTexts", "Never translated")), widget);
            never->setObjectName("languageNeverTranslated_" + code);
            line->addWidget(never);
        } else {
            auto* picker = new QComboBox(widget);
            picker->setObjectName("languageMode_" + code);
            picker->setAccessibleName(text(QT_TRANSLATE_NOOP("SettingsTexts", "Translate")));
            picker->setToolTip(QString::fromStdString(row.pickerHelp));
            int current = 0;
            for (size_t i = 0; i < LanguageModes::allCases.size(); ++i) {
                const auto mode = LanguageModes::allCases[i];
                picker->addItem(modeTitle(mode), static_cast<int>(i));
                if (mode == row.mode) current = static_cast<int>(i);
            }
            picker->setCurrentIndex(current);
            picker->setEnabled(row.modePickerEnabled);
            const std::string rowCode = row.code;
            connect(picker, &QComboBox::activated, this, [this, rowCode](int index) {
                if (index < 0 || index >= static_cast<int>(LanguageModes::allCases.size())) return;
                store_.setMode(LanguageModes::allCases[static_cast<size_t>(index)], rowCode);
            });
            line->addWidget(picker);
        }
        auto* remove = new QToolButton(widget);
        remove->setObjectName("languageRemove_" + code);
        remove->setAutoRaise(true);
        remove->setIcon(SymbolImage::icon("minus.circle", SettingsStyle::color(Tint::secondary)));
        remove->setToolTip(QString::fromStdString(row.removeHelp));
        remove->setEnabled(row.removeEnabled);
        const std::string rowCode = row.code;
        connect(remove, &QToolButton::clicked, this,
                [this, rowCode] { store_.removeLanguage(rowCode); });
        line->addWidget(remove);
        rows_->insertWidget(position, widget);
        shown_.push_back({widget, row});
    }
    for (const ShownRow& gone : before) {
        if (!gone.widget) continue;
        rows_->removeWidget(gone.widget);
        gone.widget->hide();
        gone.widget->deleteLater();
    }

    // The footer is made again only when its texts changed (they follow the base language and
    // whether every row is translatable).
    auto footerTexts = languagesFooterTexts(values);
    if (footerTexts_ == footerTexts) return;
    footerTexts_ = footerTexts;
    clear(footerLayout_);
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
    auto* open = new QPushButton(
        text(QT_TRANSLATE_NOOP("SettingsTexts", "Open Translation Languages in System Settings")),
        footer_);
    open->setObjectName("openTranslationLanguagesButton");
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    open->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; }")
                            .arg(SettingsStyle::rgba(SettingsStyle::color(Tint::accent))));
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

void LanguagesTabView::updateRow(QWidget& widget, const LanguageRowModel& row) {
    const QString code = QString::fromStdString(row.code);
    if (auto* name = widget.findChild<QLabel*>("languageName_" + code))
        name->setText(QString::fromStdString(row.name));
    if (auto* detail = widget.findChild<QLabel*>("languageDetail_" + code)) {
        detail->setText(QString::fromStdString(row.detail.value_or("")));
        detail->setVisible(row.detail.has_value());
    }
    if (auto* picker = widget.findChild<QComboBox*>("languageMode_" + code)) {
        picker->setToolTip(QString::fromStdString(row.pickerHelp));
        const auto mode =
            std::find(LanguageModes::allCases.begin(), LanguageModes::allCases.end(), row.mode);
        const int index = mode == LanguageModes::allCases.end()
                              ? 0
                              : static_cast<int>(mode - LanguageModes::allCases.begin());
        if (picker->currentIndex() != index) picker->setCurrentIndex(index);
        picker->setEnabled(row.modePickerEnabled);
    }
    if (auto* remove = widget.findChild<QToolButton*>("languageRemove_" + code)) {
        remove->setToolTip(QString::fromStdString(row.removeHelp));
        remove->setEnabled(row.removeEnabled);
    }
}

}  // namespace tolvane
