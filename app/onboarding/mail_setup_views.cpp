/*
 * Builds the widgets of the mail step twice over: MailScreen for the full window and MailPanelView
 * for the narrow panel, both around the same checklist and hint widgets. Each constructor creates
 * its children once and ends by tying render to the model with follow. From then on data runs one
 * way: render reads the model's mail watch, MailSetupContent turns it into plain values, and these
 * are written into the existing widgets. Clicks go back as calls on the model and change no widget
 * directly. Only the checklist keeps display state of its own, since it needs the previous look to
 * fade from.
 */
#include "app/onboarding/mail_setup_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/onboarding/onboarding_flow.h"
#include "app/onboarding/onboarding_texts.h"
#include "app/onboarding/onboarding_widgets.h"
#include "app/onboarding/proof_views.h"
#include "app/onboarding/step_layout.h"
#include "app/settings/language_downloads.h"
#include "app/setup/download_status_line.h"
#include "platform/appkit/motion.h"
#include "platform/appkit/symbol_image.h"

namespace tolvane {

using namespace OnboardingWidgets;
using namespace StepLayout;

MailChecklist::MailChecklist(OnboardingFlow& model, bool compact, QWidget* parent)
    : QWidget(parent), model_(model), compact_(compact) {
    setObjectName("mailChecklist");
    auto* column = flatColumn(this, compact ? 10 : 12);
    const int iconSize = compact ? 16 : 22;
    // Three rows, matching the three entries that MailSetupContent::checklist returns; render
    // indexes both with the same number. Object names count from 1, the arrays from 0.
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        icons_[i] = new QLabel(this);
        icons_[i]->setObjectName(QString("mailChecklistIcon%1").arg(i + 1));
        icons_[i]->setFixedSize(iconSize, iconSize);
        texts_[i] = textLabel({}, "", this);
        texts_[i]->setObjectName(QString("mailChecklistText%1").arg(i + 1));
        row->addWidget(icons_[i], 0, Qt::AlignTop);
        row->addWidget(texts_[i], 1);
        column->addLayout(row);
    }
    // Each step has its own animation, so two steps that change together fade independently. The
    // value is the progress from 0 to 1 that drawStep expects.
    for (int i = 0; i < 3; ++i) {
        ticks_[i] = new QVariantAnimation(this);
        ticks_[i]->setStartValue(0.0);
        ticks_[i]->setEndValue(1.0);
        ticks_[i]->setDuration(tickMilliseconds);
        ticks_[i]->setEasingCurve(Motion::easeInOut());
        // The index is captured by value because the loop variable is gone by the time the signal
        // fires.
        connect(ticks_[i], &QVariantAnimation::valueChanged, this,
                [this, i](const QVariant& value) { drawStep(i, value.toDouble()); });
    }
    // Stays last: render uses the labels and animations created above.
    follow(this, &MailChecklist::render, model_);
}

// Gives the colours only and leaves the symbol empty. An open step's symbol carries its number,
// such as "2.circle", which render takes from the checklist entry. Finished steps swap emphasis:
// green icon, dimmed text.
MailChecklist::Look MailChecklist::look(bool done) const {
    return {QString(), done ? SymbolImage::green() : SymbolImage::secondary(),
            done ? SymbolImage::secondary() : palette().color(QPalette::WindowText)};
}

void MailChecklist::render() {
    const auto steps = MailSetupContent::checklist(model_.mailWatch());
    for (int i = 0; i < 3; ++i) {
        const auto& step = steps[static_cast<size_t>(i)];
        texts_[i]->setText(qt(step.text));
        texts_[i]->setProperty("done", step.done);
        // An empty done_ compares unequal to both true and false, so the first pass always gets
        // through. Later passes with the same state stop here and leave a running fade
        // undisturbed.
        if (done_[i] == step.done) continue;
        const bool firstLook = !done_[i].has_value();
        // A change that comes while another runs starts from the look it was heading for.
        from_[i] = firstLook ? Look{} : to_[i];
        to_[i] = look(step.done);
        to_[i].symbol = qt(step.symbol);
        done_[i] = step.done;
        // Ends the earlier run before anything is drawn, so its progress is not applied to the new
        // pair of looks.
        ticks_[i]->stop();
        // The first look has nothing to fade from, so a step that is already done appears ticked
        // without motion.
        if (firstLook) {
            drawStep(i, 1.0);
        } else {
            // The first frame now: a started animation reports its first value only later.
            drawStep(i, 0.0);
            Motion::play(*ticks_[i], this);
        }
    }
}

namespace {

// Blends each channel linearly, alpha included: from 0.2 to 0.6 at progress 0.25 gives 0.3.
QColor mixed(const QColor& from, const QColor& to, double progress) {
    auto channel = [progress](double a, double b) { return a + (b - a) * progress; };
    return QColor::fromRgbF(
        float(channel(from.redF(), to.redF())), float(channel(from.greenF(), to.greenF())),
        float(channel(from.blueF(), to.blueF())), float(channel(from.alphaF(), to.alphaF())));
}

}  // namespace

// Draws one frame of a step from from_ and to_, which render must have set beforehand. Progress 0
// is the old look and 1 the new one.
void MailChecklist::drawStep(int index, double progress) {
    // Must match the size the constructor fixed for the icon label, or the icon would be clipped
    // or leave a gap.
    const int iconSize = compact_ ? 16 : 22;
    const Look& from = from_[index];
    const Look& to = to_[index];
    QPalette palette = texts_[index]->palette();
    palette.setColor(QPalette::WindowText, progress >= 1.0
                                               ? to.textColor
                                               : mixed(from.textColor, to.textColor, progress));
    texts_[index]->setPalette(palette);
    // The finished look needs no blending, and an empty old symbol means there is no icon to fade
    // out.
    if (progress >= 1.0 || from.symbol.isEmpty()) {
        SymbolImage::show(icons_[index], to.symbol, to.iconColor, iconSize);
        return;
    }
    // The old icon fades out while the new one fades in, in the same place.
    const qreal ratio = devicePixelRatioF();
    // The frame is allocated in device pixels: a 16-point icon at ratio 2 gets 32 by 32. Setting
    // the ratio on it then lets the painter work in the 16-point coordinates.
    QPixmap frame(QSize(iconSize, iconSize) * ratio);
    frame.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, and both icons are painted with partial opacity over
    // it.
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    // The two opacities add up to 1: at progress 0.25 the old icon is drawn at 0.75 and the new
    // one at 0.25.
    painter.setOpacity(1.0 - progress);
    painter.drawPixmap(
        0, 0, SymbolImage::pixmap(from.symbol.toStdString(), iconSize, from.iconColor, ratio));
    painter.setOpacity(progress);
    painter.drawPixmap(0, 0,
                       SymbolImage::pixmap(to.symbol.toStdString(), iconSize, to.iconColor, ratio));
    // Painting has to be finished before the label takes the pixmap.
    painter.end();
    icons_[index]->setPixmap(frame);
    // Blended frames do not go through SymbolImage::show, so the property is set here. It names
    // the incoming icon, even in the middle of a fade.
    icons_[index]->setProperty("symbol", to.symbol);
}

MailHintView::MailHintView(OnboardingFlow& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("mailHintView");
    auto* column = flatColumn(this, 8);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    symbol_ = new QLabel(this);
    symbol_->setObjectName("mailHintSymbol");
    text_ = textLabel({}, "mailHintText", this);
    line->addWidget(symbol_, 0, Qt::AlignTop);
    line->addWidget(text_, 1);
    column->addLayout(line);

    // The spinner row, the instruction and the restart button share the place under the hint. All
    // are built here, and render shows at most one of them.
    spinnerRow_ = new QWidget(this);
    spinnerRow_->setObjectName("mailHintRestarting");
    auto* spinnerLayout = flatRow(spinnerRow_, 6);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(spinner(spinnerRow_, "mailHintSpinner"));
    spinnerLayout->addWidget(textLabel("", "mailHintRestartingText", spinnerRow_, true));
    spinnerLayout->addStretch(1);
    column->addWidget(spinnerRow_);

    instruction_ = textLabel({}, "mailHintInstruction", this);
    column->addWidget(instruction_);
    restart_ = new QPushButton(this);
    restart_->setObjectName("quitAndReopenMailButton");
    // Keeps the button from acting as a dialog's automatic default, where Return could quit Mail.
    restart_->setAutoDefault(false);
    connect(restart_, &QPushButton::clicked, this, [this] { model_.restartMail(); });
    column->addWidget(restart_, 0, Qt::AlignLeft);

    follow(this, &MailHintView::render, model_);
}

// Sets every part on each pass, including the ones that do not apply. A move from the restart
// button to the spinner therefore hides the button and clears its title in the same pass.
void MailHintView::render() {
    const auto hint = MailSetupContent::hint(model_.mailWatch());
    using Action = MailSetupContent::HintAction;
    symbol_->setVisible(hint.connected);
    if (hint.connected) {
        SymbolImage::show(symbol_, "checkmark.seal.fill", SymbolImage::green(), 16);
    }
    text_->setText(qt(hint.text));
    // Changes only the text colour in a copy of the label's palette, so its other colours stay as
    // they are.
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText,
                     hint.connected ? SymbolImage::green() : SymbolImage::secondary());
    text_->setPalette(palette);

    spinnerRow_->setVisible(hint.action == Action::restartingSpinner);
    // The label is found by the object name given in the constructor, so the two strings must stay
    // the same.
    spinnerRow_->findChild<QLabel*>("mailHintRestartingText")
        ->setText(hint.action == Action::restartingSpinner ? qt(hint.actionText) : QString());
    instruction_->setVisible(hint.action == Action::manualInstruction);
    instruction_->setText(hint.action == Action::manualInstruction ? qt(hint.actionText)
                                                                   : QString());
    restart_->setVisible(hint.action == Action::restartButton);
    restart_->setText(hint.action == Action::restartButton ? qt(hint.actionText) : QString());
}

// Builds the setup and the proof content up front; render switches between them by visibility, so
// moving to the proof step creates no widgets.
MailPanelView::MailPanelView(OnboardingFlow& model, LanguageDownloads& downloads,
                             std::function<void()> closePanel, QWidget* parent)
    : QWidget(parent), model_(model), downloads_(downloads), closePanel_(std::move(closePanel)) {
    setObjectName("mailPanelView");
    setFixedWidth(330);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);

    setup_ = new QWidget(this);
    setup_->setObjectName("mailPanelSetup");
    auto* column = flatColumn(setup_, 14);
    auto* header =
        textLabel(OnboardingTexts::localized("Turn on Tolvane in Mail"), "mailPanelHeader", setup_);
    applyFont(header, header->font().pointSizeF() * 1.1, true);
    column->addWidget(header);
    column->addWidget(new MailChecklist(model_, true, setup_));
    column->addWidget(new MailHintView(model_, setup_));
    statusLine_ = textLabel({}, "mailPanelStatusLine", setup_, true);
    applyFont(statusLine_, statusLine_->font().pointSizeF() * 0.85);
    // Every language's state is readable: the line wraps to as many lines as it needs and the
    // panel, always the size its content asks for, grows with it.
    column->addWidget(statusLine_);
    auto* buttons = new QHBoxLayout;
    //: Setup panel beside Mail: button that brings back the full window.
    auto* back = closePanelButton(OnboardingTexts::localized("Back to Tolvane"),
                                  "backToTolvaneButton", setup_, closePanel_);
    continue_ = new QPushButton(qt(OnboardingTexts::localized("Continue")), setup_);
    continue_->setObjectName("mailPanelContinueButton");
    continue_->setDefault(true);
    connect(continue_, &QPushButton::clicked, this,
            [this] { model_.advance(OnboardingState::Step::proof); });
    buttons->addWidget(back);
    buttons->addStretch(1);
    buttons->addWidget(continue_);
    column->addLayout(buttons);
    outer->addWidget(setup_);

    // Passes the member, because the constructor's parameter was moved into it above.
    proof_ = new ProofPanelContent(model_, downloads_, closePanel_, this);
    outer->addWidget(proof_);
    outer->addStretch(1);

    // Follows the downloads as well as the model, since the status line is worked out from both.
    follow(this, &MailPanelView::render, model_, &downloads_);
}

// Asks for polling when the panel is shown rather than when it is built. Every show repeats the
// call, also after the panel was hidden.
void MailPanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.startPolling();
}

void MailPanelView::render() {
    // Any step other than proof shows the setup content.
    const bool atProof = model_.state().step == OnboardingState::Step::proof;
    setup_->setVisible(!atProof);
    proof_->setVisible(atProof);
    const auto& requested = model_.state().requestedLanguages;
    // With no requested languages the line is hidden, so it takes no room in the column, and
    // downloadStatusLine is not called with an empty list.
    statusLine_->setVisible(!requested.empty());
    statusLine_->setText(requested.empty() ? QString()
                                           : qt(downloadStatusLine(downloads_, requested)));
    continue_->setVisible(MailSetupContent::panelShowsContinue(model_.mailWatch()));
}

MailScreen::MailScreen(OnboardingFlow& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("mailScreen");
    auto* column = centredColumn(this, 22);
    symbol_ = new QLabel(this);
    symbol_->setObjectName("mailScreenSymbol");
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    title_ = addTitle(column, {}, "mailScreenTitle", this);
    explanation_ = addExplanation(column, "mailScreenExplanation", this);
    auto* checklist = new MailChecklist(model_, false, this);
    checklist->setFixedWidth(440);
    column->addWidget(checklist, 0, Qt::AlignHCenter);
    auto* hint = new MailHintView(model_, this);
    hint->setFixedWidth(440);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    // One button serves both states. The connection is read at the click, not captured when the
    // button is built: connected advances to the proof, otherwise openMail runs, whether the title
    // reads "Open Mail" or "Show Steps Beside Mail".
    main_ = new OnboardingButton(
        {},
        [this] {
            if (model_.mailWatch().connected) {
                model_.advance(OnboardingState::Step::proof);
            } else {
                model_.openMail();
            }
        },
        this);
    main_->setObjectName("mailScreenMainButton");
    column->addWidget(main_, 0, Qt::AlignHCenter);
    finishLater_ =
        //: Onboarding: button that closes the window and resumes setup at the next start.
        linkButton(OnboardingTexts::localized("Finish Later"), "finishLaterButton", this);
    // The argument is `skipped`: leaving through this button is not reported as skipping.
    connect(finishLater_, &QPushButton::clicked, this, [this] { model_.finish(false); });
    column->addWidget(finishLater_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    follow(this, &MailScreen::render, model_);
}

void MailScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.startPolling();
}

// The content carries no colour, so the connected flag is read again for the symbol: a green seal
// when connected, an envelope in the accent colour before.
void MailScreen::render() {
    const auto content = MailSetupContent::mailScreen(model_.mailWatch());
    SymbolImage::show(symbol_, qt(content.symbol),
                      model_.mailWatch().connected ? SymbolImage::green() : SymbolImage::accent(),
                      44);
    title_->setText(qt(content.title));
    // An empty explanation is hidden as well as cleared, so that the column leaves no gap for it
    // once connected.
    explanation_->setVisible(!content.explanation.empty());
    explanation_->setText(qt(content.explanation));
    main_->setText(qt(content.mainButton));
    finishLater_->setVisible(content.showsFinishLater);
}

}  // namespace tolvane
