#include "app/onboarding/sample_email_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/onboarding/onboarding_widgets.h"
#include "app/onboarding/welcome_screen_model.h"
#include "platform/appkit/symbol_image.h"
#include "platform/foundation/main_queue.h"

namespace tolvane {

using namespace OnboardingWidgets;

SampleEmailCard::SampleEmailCard(std::string source, std::string target,
                                 std::shared_ptr<Clock> clock, QWidget* parent)
    : QFrame(parent),
      source_(std::move(source)),
      target_(std::move(target)),
      clock_(clock ? std::move(clock) : Clock::shared()) {
    setObjectName("sampleEmailCard");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    setPalette(palette);
    setMaximumWidth(460);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    symbol_ = new QLabel(this);
    symbol_->setObjectName("sampleCardSymbol");
    caption_ = textLabel({}, "sampleCardCaption", this, true);
    header->addWidget(symbol_);
    header->addWidget(caption_, 1);
    column->addLayout(header);
    subject_ = textLabel({}, "sampleCardSubject", this);
    applyFont(subject_, subject_->font().pointSizeF() * 1.1, true);
    body_ = textLabel({}, "sampleCardBody", this);
    column->addWidget(subject_);
    column->addWidget(body_);
    restart();
}

SampleEmailCard::~SampleEmailCard() {
    liveness_.end();
    if (timer_) clock_->cancel(*timer_);
}

void SampleEmailCard::setLanguages(const std::string& source, const std::string& target) {
    if (source == source_ && target == target_) return;
    source_ = source;
    target_ = target;
    restart();
}

void SampleEmailCard::restart() {
    ++generation_;
    if (timer_) clock_->cancel(*timer_);
    timer_.reset();
    translated_ = false;
    render();
    scheduleFlip();
}

void SampleEmailCard::scheduleFlip() {
    const double wait = translated_ ? WelcomeScreenModel::translatedSideSeconds
                                    : WelcomeScreenModel::foreignSideSeconds;
    const uint64_t generation = generation_;
    auto flip = liveness_.guard([this, generation] {
        if (generation_ != generation) return;
        timer_.reset();
        translated_ = !translated_;
        render();
        scheduleFlip();
    });
    timer_ = clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(wait),
                              [flip] { MainQueue::queue()->async(flip); });
}

void SampleEmailCard::render() {
    const auto card = WelcomeScreenModel::card(source_, target_, translated_);
    SymbolImage::show(symbol_, qt(card.symbol), SymbolImage::accent(), 16);
    caption_->setText(qt(card.caption));
    subject_->setText(qt(card.subject));
    body_->setText(qt(card.body));
}

}  // namespace tolvane
