/*
 * Shows one language of the settings list as a row: its name and detail, a download button or
 * spinner, a mode picker or a fixed caption, and a remove button. The constructor builds the
 * widgets the model calls for, and setRow() fills in what may change later. fits() tells whether a
 * new model suits the widgets already built. Clicks and choices leave as signals that carry the
 * row's code; the row changes no settings itself.
 */
#include "app/settings/language_row_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/settings/settings_style.h"
#include "app/settings/settings_view_text.h"
#include "platform/appkit/picker.h"
#include "platform/appkit/symbol_image.h"

namespace tolvane {

namespace {

QString modeTitle(TranslationSettings::LanguageMode mode) {
    switch (mode) {
        case TranslationSettings::LanguageMode::automatic:
            //: A language's mode in its row's picker: its emails are translated as they arrive.
            return settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Always translate"));
        case TranslationSettings::LanguageMode::onRequest:
            //: A language's mode in its row's picker: its emails get a Translate button.
            return settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "When I ask"));
        case TranslationSettings::LanguageMode::never:
            //: A language's mode in its row's picker: its emails are never translated.
            return settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Never translate"));
    }
    // Reached only by a value outside the enumerators; without it the function would end with no
    // return value.
    return settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "When I ask"));
}

// -1, no entry chosen, for a mode that is not known.
int modeIndex(const std::optional<TranslationSettings::LanguageMode>& mode) {
    if (!mode) return -1;
    // The position in allCases is also the picker's index, because the constructor adds the
    // entries in that order. A mode that is not listed there falls to the first entry, 0.
    const auto found =
        std::find(LanguageModes::allCases.begin(), LanguageModes::allCases.end(), *mode);
    return found == LanguageModes::allCases.end()
               ? 0
               : static_cast<int>(found - LanguageModes::allCases.begin());
}

}  // namespace

LanguageRowView::LanguageRowView(const LanguageRowModel& row, QWidget* parent)
    : QWidget(parent), row_(row) {
    const QString code = QString::fromStdString(row.code);
    setObjectName("languageRow_" + code);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = new QLabel(QString::fromStdString(row.name), this);
    name_->setObjectName("languageName_" + code);
    // A QLabel otherwise guesses the format and would render a name that looks like markup as rich
    // text.
    name_->setTextFormat(Qt::PlainText);
    names->addWidget(name_);
    // Always made, hidden without a detail, so a row whose detail comes or goes is updated in
    // place.
    detail_ = SettingsStyle::caption(QString::fromStdString(row.detail.value_or("")), this);
    detail_->setObjectName("languageDetail_" + code);
    detail_->setVisible(row.detail.has_value());
    names->addWidget(detail_);
    // The stretch of 1 gives the texts the spare width and keeps the controls at the row's end.
    line->addLayout(names, 1);
    if (row.showsDownloadControl) {
        if (row.downloading) {
            auto* spinner = new QProgressBar(this);
            spinner->setObjectName("languageSpinner_" + code);
            // An empty range makes QProgressBar show a busy indicator instead of a percentage.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedWidth(36);
            line->addWidget(spinner);
        } else {
            auto* download =
                new QPushButton(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Download")), this);
            download->setObjectName("languageDownload_" + code);
            // Reads row_ at the time of the click; setRow() accepts no other code, so the signal
            // names the language the row was built for.
            connect(download, &QPushButton::clicked, this,
                    [this] { emit downloadClicked(row_.code); });
            line->addWidget(download);
        }
    }
    if (!row.showsModePicker) {
        //: Languages tab: a language's choice, never translate.
        auto* never = SettingsStyle::caption(
            settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Never translated")), this);
        never->setObjectName("languageNeverTranslated_" + code);
        line->addWidget(never);
    } else {
        picker_ = new Picker(this);
        picker_->setObjectName("languageMode_" + code);
        picker_->setAccessibleName(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Translate")));
        for (size_t i = 0; i < LanguageModes::allCases.size(); ++i)
            picker_->addItem(modeTitle(LanguageModes::allCases[i]), static_cast<int>(i));
        // `activated` fires for a choice by the user, not for setCurrentIndex(), so a mode set by
        // setRow() does not come back as modeChosen.
        connect(picker_, &QComboBox::activated, this, [this](int index) {
            // Checked before the cast, since -1 would turn into a huge size_t.
            if (index < 0 || index >= static_cast<int>(LanguageModes::allCases.size())) return;
            emit modeChosen(LanguageModes::allCases[static_cast<size_t>(index)], row_.code);
        });
        line->addWidget(picker_);
    }
    remove_ = new QToolButton(this);
    remove_->setObjectName("languageRemove_" + code);
    remove_->setAutoRaise(true);
    remove_->setIcon(SymbolImage::icon("minus.circle", SettingsStyle::color(Tint::secondary)));
    connect(remove_, &QToolButton::clicked, this, [this] { emit removeClicked(row_.code); });
    line->addWidget(remove_);
    // Fills in the tooltips, the enabled states and the picker's choice, which the code above
    // leaves out. The row always fits here, as row_ is a copy of it.
    setRow(row);
}

// Compares the code and the flags that decide which widgets exist. Name, detail, mode, help texts
// and enabled states may differ, as setRow() updates those in place. When `downloading` flips, for
// instance, the button and the spinner would have to change places, so the row does not fit.
bool LanguageRowView::fits(const LanguageRowModel& row) const {
    return row_.code == row.code && row_.showsDownloadControl == row.showsDownloadControl &&
           row_.downloading == row.downloading && row_.showsModePicker == row.showsModePicker;
}

void LanguageRowView::setRow(const LanguageRowModel& row) {
    // A model that does not fit is ignored without notice, so callers must ask fits() first and
    // build a new row when it says no.
    if (!fits(row)) return;
    row_ = row;
    name_->setText(QString::fromStdString(row.name));
    detail_->setText(QString::fromStdString(row.detail.value_or("")));
    detail_->setVisible(row.detail.has_value());
    // Rows built with the fixed caption have no picker to update.
    if (picker_) {
        picker_->setToolTip(QString::fromStdString(row.pickerHelp));
        // Set only when it differs: setting the index again would close a picker held open.
        const int index = modeIndex(row.mode);
        if (picker_->currentIndex() != index) picker_->setCurrentIndex(index);
        picker_->setEnabled(row.modePickerEnabled);
    }
    remove_->setToolTip(QString::fromStdString(row.removeHelp));
    remove_->setEnabled(row.removeEnabled);
}

}  // namespace tolvane
