#pragma once

#include <memory>

#include <QWidget>

#include "extension/options/translation_options_model.h"

class QButtonGroup;
class QLabel;
class QPushButton;

namespace tolvane {

// The popup's content: the explanation, the per-message, per-sender and per-language choices as
// segments, the translate/show-original action and the footer note. It only binds to the model:
// every click sets a model field, every model change redraws.
class TranslationOptionsView : public QWidget {
  public:
    explicit TranslationOptionsView(std::shared_ptr<TranslationOptionsModel> model,
                                    QWidget* parent = nullptr);
    ~TranslationOptionsView() override;

    // Redraws from the model.
    void refresh();

    QButtonGroup* choiceSegments() const { return choice_; }
    QButtonGroup* senderSegments() const { return sender_; }
    QButtonGroup* languageSegments() const { return languageMode_; }
    QPushButton* toggleButton() const { return toggle_; }
    QLabel* headlineLabel() const { return headline_; }
    QLabel* noteLabel() const { return note_; }

  private:
    std::shared_ptr<TranslationOptionsModel> model_;
    QLabel* headline_ = nullptr;
    QLabel* detail_ = nullptr;
    QButtonGroup* choice_ = nullptr;
    QButtonGroup* sender_ = nullptr;
    QWidget* senderRow_ = nullptr;
    QButtonGroup* languageMode_ = nullptr;
    QWidget* languageRow_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QLabel* note_ = nullptr;
};

}  // namespace tolvane
