#pragma once

#include <memory>

#include <QWidget>

#include "extension/options/line_limited_label.h"
#include "extension/options/saved_note.h"
#include "extension/options/segments.h"
#include "extension/options/translation_options_model.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tolvane {

class Clock;
class CopyDiagnosticsButton;
class Workspace;

// The popup's content: a header that says what happened to the message with one primary action,
// the grid of choices (this email, its sender, its language, the language correction) and a footer
// with the diagnostics, a link into the application and the note that confirms a save. The Details
// pane covers it in place. It only binds to the model: every click sets a model field or starts a
// model operation, every model change redraws.
class TranslationOptionsView : public QWidget {
  public:
    using PrimaryAction = TranslationOptionsModel::PrimaryAction;

    // `measuring` makes the instance the controller measures: exactly the popup's width, its ideal
    // height. `workspace` opens the application's links; `clock` times the "Copied" label.
    TranslationOptionsView(std::shared_ptr<TranslationOptionsModel> model, bool measuring,
                           std::shared_ptr<Workspace> workspace, std::shared_ptr<Clock> clock,
                           QWidget* parent = nullptr);
    ~TranslationOptionsView() override;

    // Redraws from the model.
    void refresh();

    // Takes on the room `shown` keeps for texts and rows it has shown, so that measuring this
    // instance gives the height the shown one needs.
    void keepRoomOf(const TranslationOptionsView& shown);
    // Whether the language row keeps its room while hidden: once it has been shown.
    bool keepsLanguageRowRoom() const;

    bool showsDetails() const { return showDetails_; }
    void setShowDetails(bool show);
    PrimaryAction primaryAction() const { return primaryAction_; }

    SegmentedControl* choiceSegments() const { return choice_.control(); }
    SegmentedControl* senderSegments() const { return sender_.control(); }
    SegmentedControl* languageSegments() const { return languageMode_.control(); }
    QComboBox* languagePicker() const { return picker_; }
    QPushButton* toggleButton() const { return primary_; }
    LineLimitedLabel* headlineLabel() const { return headline_; }
    QLabel* detailLabel() const { return detail_; }
    QLabel* settingsNoteLabel() const { return settingsNote_; }
    SavedNote* noteLabel() const { return note_; }
    CopyDiagnosticsButton* copyDiagnosticsButton() const { return copy_; }
    QWidget* contentWidget() const { return content_; }
    QWidget* detailsPane() const { return details_; }

  private:
    void buildHeader(QWidget* content);
    void buildChoices(QWidget* content);
    void buildFooter(QWidget* content, std::shared_ptr<Clock> clock);
    void buildDetails();
    void runPrimaryAction();
    void keepLanguageRowRoom();

    std::shared_ptr<TranslationOptionsModel> model_;
    std::shared_ptr<Workspace> workspace_;
    TranslationOptionsModel::ObserverId observer_ = 0;
    bool showDetails_ = false;
    PrimaryAction primaryAction_ = PrimaryAction::none;

    QWidget* content_ = nullptr;
    QWidget* headerTexts_ = nullptr;
    QLabel* why_ = nullptr;
    LineLimitedLabel* headline_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* settingsNote_ = nullptr;
    QPushButton* primary_ = nullptr;
    QWidget* choiceBlock_ = nullptr;
    QGridLayout* grid_ = nullptr;
    Segments<TranslationOptionsModel::Choice> choice_;
    Segments<TranslationOptionsModel::Choice> sender_;
    Segments<TranslationSettings::LanguageMode> languageMode_;
    QLabel* senderLabel_ = nullptr;
    QLabel* senderAddress_ = nullptr;
    QLabel* languageModeLabel_ = nullptr;
    QComboBox* picker_ = nullptr;
    CopyDiagnosticsButton* copy_ = nullptr;
    SavedNote* note_ = nullptr;
    QWidget* details_ = nullptr;
    QPlainTextEdit* detailsText_ = nullptr;
};

}  // namespace tolvane
