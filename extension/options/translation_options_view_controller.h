#pragma once

#include <functional>
#include <memory>
#include <string>

#include "extension/options/translation_options_model.h"
#include "platform/mailkit/extension_view_controller.h"

namespace tolvane {

class TranslationOptionsView;

// The options popup of one decoded message, as the mail client shows it. Opened through the
// banner's button when that button offered "Translate", it translates the message at once, so
// the popup opens with the result. Its size is measured when the view is loaded: 540 wide, the
// content's height within fixed bounds; it grows when a choice makes the content taller, and
// gives back the room of the settings file's note when the note goes.
class TranslationOptionsViewController : public mailkit::ExtensionViewController {
  public:
    // Measures a view's height for the popup's width (tests give their own).
    using Measure = std::function<double(QWidget& view, int width)>;

    TranslationOptionsViewController(const std::string& context, bool fromBannerButton,
                                     OptionsServices services, Measure measure = {});
    ~TranslationOptionsViewController() override;

    const std::shared_ptr<TranslationOptionsModel>& model() const { return model_; }
    TranslationOptionsView* optionsView() const { return view_; }

    // Mail decoded the message again: the popup tells what the message shows now.
    void messageReloaded(const mailkit::Data& context) override;

  protected:
    void loadView() override;

  private:
    std::shared_ptr<Workspace> workspace_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<TranslationOptionsModel> model_;
    int measuredHeight(double* measured);
    void fitToContent();

    Measure measure_;
    TranslationOptionsView* view_ = nullptr;
    TranslationOptionsModel::ObserverId observer_ = 0;
    // Whether the header told of the settings file at the last sizing.
    bool sizedWithSettingsNote_ = false;
};

// The handler's factory: a popup for the context bytes the mail client hands back.
std::unique_ptr<TranslationOptionsViewController> makeTranslationOptionsViewController(
    const std::string& context, bool fromBannerButton, OptionsServices services);

}  // namespace tolvane
