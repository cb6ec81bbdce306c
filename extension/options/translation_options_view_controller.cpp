#include "extension/options/translation_options_view_controller.h"

#include <QLayout>
#include <QVBoxLayout>

#include "extension/options/options_log.h"
#include "extension/options/options_popup_size.h"
#include "extension/options/translation_options_view.h"

namespace tolvane {

namespace {

double measureWithLayout(QWidget& view, int width) {
    view.resize(width, OptionsPopupSize::measuringHeight);
    if (view.layout()) {
        view.layout()->activate();
        if (view.layout()->hasHeightForWidth()) return view.layout()->totalHeightForWidth(width);
    }
    return view.sizeHint().height();
}

}  // namespace

TranslationOptionsViewController::TranslationOptionsViewController(const std::string& context,
                                                                   bool fromBannerButton,
                                                                   OptionsServices services,
                                                                   Measure measure)
    : workspace_(services.workspace),
      clock_(services.clock),
      model_(TranslationOptionsModel::make(context, std::move(services))),
      measure_(measure ? std::move(measure) : Measure(measureWithLayout)) {
    if (fromBannerButton && model_->bannerOfferedTranslate()) {
        model_->toggleTranslation("Translated");
    }
}

TranslationOptionsViewController::~TranslationOptionsViewController() = default;

void TranslationOptionsViewController::loadView() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new TranslationOptionsView(model_, /*measuring=*/false, workspace_, clock_, this);
    layout->addWidget(view_);

    // A second view on the same model is measured alone and dropped, so the shown one keeps its
    // own state.
    double measured = 0;
    {
        TranslationOptionsView measuring(model_, /*measuring=*/true, workspace_, clock_);
        measured = measure_(measuring, OptionsPopupSize::width);
    }
    const int height = OptionsPopupSize::height(measured);
    setPreferredContentSize(QSize(OptionsPopupSize::width, height));
    optionsPopupLogger().notice("Options popup size %{public}ldx%{public}ld (measured %{public}f)",
                                {long(OptionsPopupSize::width), long(height), measured});
}

std::unique_ptr<TranslationOptionsViewController> makeTranslationOptionsViewController(
    const std::string& context, bool fromBannerButton, OptionsServices services) {
    return std::make_unique<TranslationOptionsViewController>(context, fromBannerButton,
                                                              std::move(services));
}

}  // namespace tolvane
