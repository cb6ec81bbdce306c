#include "extension/options/translation_options_view.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "extension/options/options_texts.h"

namespace tolvane {

namespace {

using Choice = TranslationOptionsModel::Choice;
using LanguageMode = TranslationSettings::LanguageMode;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// One row of checkable buttons that act as segments; ids are the enumeration's values.
QButtonGroup* addSegments(QWidget* owner, QVBoxLayout* layout, QWidget** row,
                          const std::string& label, const std::vector<std::string>& titles) {
    auto* widget = new QWidget(owner);
    auto* rowLayout = new QHBoxLayout(widget);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(new QLabel(q(OptionsTexts::localized(label)), widget));
    auto* group = new QButtonGroup(widget);
    group->setExclusive(true);
    for (size_t i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(q(titles[i]), widget);
        button->setCheckable(true);
        group->addButton(button, static_cast<int>(i));
        rowLayout->addWidget(button);
    }
    layout->addWidget(widget);
    if (row) *row = widget;
    return group;
}

}  // namespace

TranslationOptionsView::TranslationOptionsView(std::shared_ptr<TranslationOptionsModel> model,
                                               QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    auto* layout = new QVBoxLayout(this);
    headline_ = new QLabel(this);
    headline_->setWordWrap(true);
    headline_->setTextFormat(Qt::PlainText);
    detail_ = new QLabel(this);
    detail_->setTextFormat(Qt::PlainText);
    layout->addWidget(headline_);
    layout->addWidget(detail_);

    auto title = [](Choice c) { return TranslationOptionsModel::title(c); };
    choice_ = addSegments(this, layout, nullptr, "This email",
                          {title(Choice::automatic), title(Choice::always), title(Choice::never)});
    sender_ = addSegments(this, layout, &senderRow_, "Emails from this sender",
                          {title(Choice::automatic), title(Choice::always), title(Choice::never)});
    std::vector<std::string> modes;
    for (auto mode : LanguageModes::allCases) modes.push_back(LanguageModes::title(mode));
    languageMode_ = addSegments(this, layout, &languageRow_, "This language", modes);

    toggle_ = new QPushButton(this);
    layout->addWidget(toggle_);
    note_ = new QLabel(this);
    note_->setTextFormat(Qt::PlainText);
    layout->addWidget(note_);

    std::weak_ptr<TranslationOptionsModel> weak = model_;
    connect(choice_, &QButtonGroup::idClicked, this, [weak](int id) {
        if (auto m = weak.lock()) m->setChoice(static_cast<Choice>(id));
    });
    connect(sender_, &QButtonGroup::idClicked, this, [weak](int id) {
        if (auto m = weak.lock()) m->setSenderChoice(static_cast<Choice>(id));
    });
    connect(languageMode_, &QButtonGroup::idClicked, this, [weak](int id) {
        if (auto m = weak.lock()) m->setLanguageChoice(LanguageModes::allCases.at(id));
    });
    connect(toggle_, &QPushButton::clicked, this, [weak] {
        if (auto m = weak.lock()) m->toggleTranslation();
    });
    model_->onChange = [this] { refresh(); };
    refresh();
}

TranslationOptionsView::~TranslationOptionsView() {
    if (model_) model_->onChange = nullptr;
}

void TranslationOptionsView::refresh() {
    headline_->setText(q(model_->headline()));
    detail_->setText(q(model_->detailLine().value_or(std::string())));
    const bool hasKey = model_->messageKey().has_value();
    for (auto* button : choice_->buttons()) button->setEnabled(hasKey);
    choice_->button(static_cast<int>(model_->choice()))->setChecked(true);
    senderRow_->setVisible(hasKey && model_->sender().has_value());
    sender_->button(static_cast<int>(model_->senderChoice()))->setChecked(true);
    languageRow_->setVisible(hasKey && model_->effectiveLanguage().has_value());
    for (size_t i = 0; i < LanguageModes::allCases.size(); ++i) {
        if (LanguageModes::allCases[i] == model_->languageChoice()) {
            languageMode_->button(static_cast<int>(i))->setChecked(true);
        }
    }
    if (model_->offersShowOriginal()) {
        toggle_->setText(q(OptionsTexts::localized("Show Original")));
        toggle_->setVisible(true);
    } else if (model_->offersTranslate()) {
        toggle_->setText(q(OptionsTexts::localized("Translate This Email")));
        toggle_->setVisible(true);
    } else {
        toggle_->setVisible(false);
    }
    note_->setText(q(model_->savedNote().value_or(std::string())));
}

}  // namespace tolvane
