#include "extension/options/translation_options_view_controller.h"

#include <QLayout>
#include <QTimer>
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

TranslationOptionsViewController::~TranslationOptionsViewController() {
    if (observer_) model_->unobserve(observer_);
}

void TranslationOptionsViewController::loadView() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new TranslationOptionsView(model_, /*measuring=*/false, workspace_, clock_, this);
    layout->addWidget(view_);

    double measured = 0;
    const int height = measuredHeight(&measured);
    setPreferredContentSize(QSize(OptionsPopupSize::width, height));
    optionsPopupLogger().notice("Options popup size %{public}ldx%{public}ld (measured %{public}f)",
                                {long(OptionsPopupSize::width), long(height), measured});
    sizedWithSettingsNote_ = model_->settingsNote().has_value();
    // A choice can give the header a longer sentence; the popup then grows so that the rows and
    // the footer stay inside it. Otherwise it never shrinks while open, so the footer does not
    // jump back; only the settings file's note, which tells of the file and not of a choice,
    // gives its room back when it goes, so no empty band stays where it was.
    // Measured once the model has told every view, as measuring adds a view to its observers.
    observer_ =
        model_->observe([this] { QTimer::singleShot(0, this, [this] { fitToContent(); }); });
}

void TranslationOptionsViewController::messageReloaded(const mailkit::Data& context) {
    model_->followReload(std::string(context.begin(), context.end()));
}

int TranslationOptionsViewController::measuredHeight(double* measured) {
    // A second view on the same model is measured alone and dropped, so the shown one keeps its
    // own state.
    TranslationOptionsView measuring(model_, /*measuring=*/true, workspace_, clock_);
    if (view_) measuring.keepRoomOf(*view_);
    const double value = measure_(measuring, OptionsPopupSize::width);
    if (measured) *measured = value;
    return OptionsPopupSize::height(value);
}

void TranslationOptionsViewController::fitToContent() {
    const bool withNote = model_->settingsNote().has_value();
    const bool noteWent = sizedWithSettingsNote_ && !withNote;
    sizedWithSettingsNote_ = withNote;
    const int height = measuredHeight(nullptr);
    const int current = preferredContentSize().height();
    if (height == current || (height < current && !noteWent)) return;
    setPreferredContentSize(QSize(OptionsPopupSize::width, height));
    if (minimumHeight() == maximumHeight()) {
        setFixedHeight(height);
    } else {
        resize(width(), height);
    }
    if (QWidget* top = window(); top != this) top->adjustSize();
}

std::unique_ptr<TranslationOptionsViewController> makeTranslationOptionsViewController(
    const std::string& context, bool fromBannerButton, OptionsServices services) {
    return std::make_unique<TranslationOptionsViewController>(context, fromBannerButton,
                                                              std::move(services));
}

}  // namespace tolvane
