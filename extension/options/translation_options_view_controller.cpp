#include "extension/options/translation_options_view_controller.h"

#include <QVBoxLayout>

#include "extension/options/options_popup_size.h"
#include "extension/options/translation_options_view.h"

namespace tolvane {

namespace {

double measureWithLayout(QWidget& view, int width) {
    view.resize(width, OptionsPopupSize::measuringHeight);
    if (view.layout() && view.layout()->hasHeightForWidth()) {
        return view.layout()->totalHeightForWidth(width);
    }
    return view.sizeHint().height();
}

}  // namespace

TranslationOptionsViewController::TranslationOptionsViewController(const std::string& context,
                                                                   bool fromBannerButton,
                                                                   OptionsServices services,
                                                                   Measure measure)
    : model_(TranslationOptionsModel::make(context, std::move(services))),
      measure_(measure ? std::move(measure) : Measure(measureWithLayout)) {
    if (fromBannerButton && model_->bannerOfferedTranslate()) {
        model_->toggleTranslation("Translated");
    }
}

TranslationOptionsViewController::~TranslationOptionsViewController() = default;

void TranslationOptionsViewController::loadView() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new TranslationOptionsView(model_, this);
    layout->addWidget(view_);

    // A second view on the same model is measured alone, so the shown one keeps its own state.
    double measured = 0;
    {
        auto measuring = std::make_unique<TranslationOptionsView>(model_);
        measured = measure_(*measuring, OptionsPopupSize::width);
    }
    model_->onChange = [view = view_] { view->refresh(); };
    const int height = OptionsPopupSize::height(measured);
    setPreferredContentSize(QSize(OptionsPopupSize::width, height));
}

std::unique_ptr<TranslationOptionsViewController> makeTranslationOptionsViewController(
    const std::string& context, bool fromBannerButton, OptionsServices services) {
    return std::make_unique<TranslationOptionsViewController>(context, fromBannerButton,
                                                              std::move(services));
}

}  // namespace tolvane
