/*
 * Runs the card's endless alternation between two languages. A clock timer hands each flip to the
 * main queue, which switches translated_, starts the fade and schedules the next flip. The
 * animation's values reach drawFlip, which changes the labels halfway. So translated_ is the side
 * being headed for and shownTranslated_ the side on view, and they differ during the first half of
 * a fade. restart brings both back to the foreign side and makes flips already under way void.
 */
#include "app/onboarding/sample_email_card.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/onboarding/onboarding_widgets.h"
#include "app/onboarding/rounded_box.h"
#include "app/onboarding/welcome_screen_model.h"
#include "platform/appkit/motion.h"
#include "platform/appkit/symbol_image.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/required.h"

namespace tolvane {

using namespace OnboardingWidgets;

SampleEmailCard::SampleEmailCard(std::string source, std::string target,
                                 std::shared_ptr<Clock> clock, QWidget* parent)
    : QFrame(parent),
      source_(std::move(source)),
      target_(std::move(target)),
      clock_(required(std::move(clock), "SampleEmailCard clock")) {
    setObjectName("sampleEmailCard");
    setMaximumWidth(460);

    // The frame stays while its content flips.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(18, 18, 18, 18);
    auto* face = new QWidget(this);
    face->setObjectName("sampleCardFace");
    // The effect sits on the inner face, so fading leaves the card's background and outline alone.
    // setGraphicsEffect makes the face its owner.
    faceOpacity_ = new QGraphicsOpacityEffect(face);
    faceOpacity_->setOpacity(1.0);
    face->setGraphicsEffect(faceOpacity_);
    frame->addWidget(face);
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    symbol_ = new QLabel(face);
    symbol_->setObjectName("sampleCardSymbol");
    caption_ = textLabel({}, "sampleCardCaption", face, true);
    QFont medium = caption_->font();
    medium.setWeight(QFont::Medium);
    caption_->setFont(medium);
    header->addWidget(symbol_);
    header->addWidget(caption_, 1);
    column->addLayout(header);
    subject_ = textLabel({}, "sampleCardSubject", face);
    applyFont(subject_, subject_->font().pointSizeF() * 1.1, true);
    body_ = textLabel({}, "sampleCardBody", face);
    // The body in the text colour at 85 % opacity, a step quieter than the subject.
    QPalette quieter = body_->palette();
    QColor bodyText = quieter.color(QPalette::WindowText);
    bodyText.setAlphaF(0.85f);
    quieter.setColor(QPalette::WindowText, bodyText);
    body_->setPalette(quieter);
    column->addWidget(subject_);
    column->addWidget(body_);

    flip_ = new QVariantAnimation(this);
    flip_->setStartValue(0.0);
    flip_->setEndValue(1.0);
    flip_->setDuration(flipMilliseconds);
    flip_->setEasingCurve(Motion::easeInOut());
    connect(flip_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { drawFlip(value.toDouble()); });
    // Needs the labels, the opacity effect and the animation in place, as it touches them all.
    restart();
}

// Cancelling the timer doesn't reach a flip already handed to the main queue; ending liveness_
// first covers that one.
SampleEmailCard::~SampleEmailCard() {
    liveness_.end();
    if (timer_) clock_->cancel(*timer_);
}

void SampleEmailCard::setLanguages(const std::string& source, const std::string& target) {
    // The same pair leaves the running cycle undisturbed instead of jumping back to the foreign
    // side.
    if (source == source_ && target == target_) return;
    source_ = source;
    target_ = target;
    restart();
}

void SampleEmailCard::restart() {
    // Makes a flip that is already waiting on the main queue return without effect, which
    // cancelling its timer can't do.
    ++generation_;
    if (timer_) clock_->cancel(*timer_);
    timer_.reset();
    translated_ = false;
    flip_->stop();
    // Stopping in mid-fade leaves the face partly transparent, so full opacity is put back by
    // hand.
    faceOpacity_->setOpacity(1.0);
    shownTranslated_ = translated_;
    render();
    scheduleFlip();
}

// Picks the wait for the side in translated_. The wait starts along with the fade, so the 0.6 s of
// the fade are part of the 4.0 s for the translated side, not added to them.
void SampleEmailCard::scheduleFlip() {
    const double wait = translated_ ? WelcomeScreenModel::translatedSideSeconds
                                    : WelcomeScreenModel::foreignSideSeconds;
    const uint64_t generation = generation_;
    auto flip = liveness_.guard([this, generation] {
        if (generation_ != generation) return;
        timer_.reset();
        // Switched before the animation plays, because drawFlip compares against it, and before
        // scheduleFlip, which chooses the next wait by it.
        translated_ = !translated_;
        Motion::play(*flip_, this);
        scheduleFlip();
    });
    timer_ = clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(wait),
                              [flip] { MainQueue::queue()->async(flip); });
}

void SampleEmailCard::drawFlip(double progress) {
    // The shown side fades out in the first half and the other fades in over the second.
    if (progress >= 0.5 && shownTranslated_ != translated_) {
        shownTranslated_ = translated_;
        render();
    }
    // Falls from 1 to 0 and rises again: progress 0.25 gives 0.5, 0.5 gives 0 and 0.75 gives 0.5.
    // The texts therefore change while the face is all but invisible.
    faceOpacity_->setOpacity(progress < 0.5 ? 1.0 - 2 * progress : 2 * progress - 1.0);
}

void SampleEmailCard::paintEvent(QPaintEvent*) {
    // A rounded card of radius 12 on the background of text, outlined by a 1-pixel line of the
    // text colour at 10 %.
    QPainter painter(this);
    RoundedBox::paint(painter, rect(), cornerRadius, RoundedBox::textBackground(palette()),
                      RoundedBox::withOpacity(RoundedBox::primary(palette()), 0.10));
}

void SampleEmailCard::render() {
    // Uses shownTranslated_, not translated_, so a render during the first half of a fade keeps
    // the old side's texts.
    const auto card = WelcomeScreenModel::card(source_, target_, shownTranslated_);
    SymbolImage::show(symbol_, qt(card.symbol), SymbolImage::accent(), 16);
    caption_->setText(qt(card.caption));
    subject_->setText(qt(card.subject));
    body_->setText(qt(card.body));
}

}  // namespace tolvane
