/*
 * Shows a dialog whose search field filters a list of addable languages. Each change of the search
 * text discards all rows and builds new ones from addLanguageCandidates, using the base and
 * existing codes stored at construction. A row's button passes its code to the callback and then
 * closes the dialog, so the stored set is not updated after an addition.
 */
#include "app/settings/add_language_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/settings/add_language_model.h"
#include "app/settings/settings_view_text.h"
#include "shared/translation_settings.h"

namespace tolvane {

AddLanguageSheet::AddLanguageSheet(std::string base, std::set<std::string> existing,
                                   std::function<void(const std::string&)> onAdd, QWidget* parent)
    : QDialog(parent),
      base_(std::move(base)),
      existing_(std::move(existing)),
      onAdd_(std::move(onAdd)) {
    setObjectName("addLanguageSheet");
    //: Title of the sheet that adds a language.
    setWindowTitle(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Add Language")));
    setFixedWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* title =
        new QLabel(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Add Language")), this);
    title->setObjectName("addLanguageTitle");
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    layout->addWidget(title);
    query_ = new QLineEdit(this);
    query_->setObjectName("addLanguageSearch");
    //: Add-language sheet: placeholder of the search field.
    query_->setPlaceholderText(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Search")));
    // textChanged also fires when the text is set from code, so the list follows the field however
    // it is changed.
    connect(query_, &QLineEdit::textChanged, this, &AddLanguageSheet::rebuild);
    layout->addWidget(query_);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("addLanguageList");
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(320);
    // Created without a parent because setWidget hands it to the scroll area; its layout has to be
    // installed before that call for the contents to show.
    auto* listWidget = new QWidget;
    list_ = new QVBoxLayout(listWidget);
    list_->setContentsMargins(8, 4, 8, 4);
    scroll->setWidget(listWidget);
    layout->addWidget(scroll);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    //: Button that closes the sheet.
    auto* done = new QPushButton(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Done")), this);
    done->setObjectName("addLanguageDone");
    // Return in the search field presses this button, so it closes the sheet without adding a
    // language.
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(done);
    layout->addLayout(bottom);
    // The first fill comes last because rebuild reads query_ and fills list_, which must both
    // exist by then.
    rebuild();
}

void AddLanguageSheet::rebuild() {
    // takeAt passes ownership of the layout item but not of its widget, so the two are disposed of
    // separately. The trailing stretch is an item without a widget, hence the check.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater waits for the event loop; hiding at once keeps the old row from being
            // drawn over the new ones meanwhile.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const auto& code : addLanguageCandidates(base_, existing_, query_->text().toStdString())) {
        auto* row = new QWidget;
        row->setObjectName(QString::fromStdString("addLanguageRow_" + code));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto* name = new QLabel(QString::fromStdString(TranslationSettings::displayName(code)));
        // Without this the label would guess the format and could render a name that looks like
        // markup as rich text.
        name->setTextFormat(Qt::PlainText);
        line->addWidget(name);
        line->addStretch(1);
        //: Add-language sheet: button that adds the chosen language.
        auto* add = new QPushButton(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Add")));
        add->setObjectName(QString::fromStdString("addLanguageAdd_" + code));
        // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
        // take over the Return key from the default button.
        add->setAutoDefault(false);
        // The code is captured by value because the vector being looped over is gone by the time
        // of the click. With an empty callback the click just closes the sheet.
        connect(add, &QPushButton::clicked, this, [this, code] {
            if (onAdd_) onAdd_(code);
            accept();
        });
        line->addWidget(add);
        list_->addWidget(row);
    }
    // Keeps a short list at the top instead of spreading its rows over the height. The next
    // rebuild removes it with the rows, so stretches do not pile up.
    list_->addStretch(1);
}

}  // namespace tolvane
