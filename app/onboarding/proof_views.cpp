/*
 * Builds the widgets for the proof step, in the main window and in the setup panel, and for the
 * done step after it. proofOf copies the flow's state into a plain Proof, ProofScreenModel turns
 * that into texts and flags, and the render methods write those into widgets that the constructors
 * made once. Clicks go back to the OnboardingFlow, not to the widgets, and a later render shows
 * what came of them. ProofScreen and ProofPanelContent hand their render to follow as the last
 * step of construction, because it uses the widgets built before it. DoneScreen and the banner
 * have no render of their own.
 */
#include "app/onboarding/proof_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/onboarding/onboarding_flow.h"
#include "app/onboarding/onboarding_texts.h"
#include "app/onboarding/onboarding_widgets.h"
#include "app/onboarding/rounded_box.h"
#include "app/onboarding/step_layout.h"
#include "app/settings/language_downloads.h"
#include "platform/appkit/symbol_image.h"
#include "platform/foundation/required.h"
#include "shared/translation_settings.h"

namespace tolvane {

using namespace OnboardingWidgets;
using namespace StepLayout;

// Takes a snapshot, so one render works from a single set of values. The language mode is the one
// value read from the settings rather than from the flow. With a null `shared`, or with no ready
// language, readyIsOnRequest keeps its default of false.
ProofScreenModel::Proof proofOf(const OnboardingFlow& model, const UserDefaults* shared) {
    ProofScreenModel::Proof proof;
    proof.worked = model.worked();
    proof.workedLanguage = model.workedLanguage();
    proof.ready = model.readySampleLanguage();
    proof.pending = model.pendingRequestedLanguage();
    proof.sampleOpened = model.sampleOpenedAt().has_value();
    proof.sampleSlow = model.sampleSlow();
    // The ready test has to come first, since the mode is looked up by that language and
    // dereferencing an empty optional is undefined.
    if (proof.ready && shared) {
        proof.readyIsOnRequest = TranslationSettings::load(*shared).mode(*proof.ready) ==
                                 TranslationSettings::LanguageMode::onRequest;
    }
    return proof;
}

namespace {

// The banner's "Options" button as the preview draws it: its text in a capsule outlined by a
// 1-pixel line of the secondary colour at 40 %.
class OptionsCapsule : public QLabel {
  public:
    OptionsCapsule(const QString& text, QWidget* parent) : QLabel(text, parent) {}

  protected:
    // Draws the outline first and lets QLabel put the text over it. A radius of half the height
    // gives the capsule: at 24 pixels high it is 12, which RoundedBox::paint reduces by half the
    // line width to 11.5, exactly half of the 23 pixels left inside.
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before QLabel::paintEvent opens its own on the
            // same widget, as Qt allows one active painter per paint device.
            QPainter painter(this);
            RoundedBox::paint(painter, rect(), height() / 2.0, QColor(),
                              RoundedBox::withOpacity(RoundedBox::secondary(palette()), 0.4));
        }
        QLabel::paintEvent(event);
    }
};

}  // namespace

// The row is a symbol, the text and the capsule; the text has the stretch, so it takes the spare
// width and the other two keep their size. The capsule is a label with nothing connected to it, so
// the picture doesn't react to clicks.
BannerPreview::BannerPreview(const std::string& languageName, QWidget* parent) : QFrame(parent) {
    setObjectName("bannerPreview");
    setMaximumWidth(420);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(10);
    row->addWidget(
        symbol("character.bubble", SymbolImage::accent(), 16, "bannerPreviewSymbol", this));
    text_ = textLabel({}, "bannerPreviewText", this);
    row->addWidget(text_, 1);
    //: Button on the banner preview (the banner's Options button).
    auto* options = new OptionsCapsule(qt(OnboardingTexts::localized("Options")), this);
    options->setObjectName("bannerPreviewOptions");
    options->setContentsMargins(10, 3, 10, 3);
    row->addWidget(options);
    // Comes after text_ is created, because setLanguage writes to it.
    setLanguage(languageName);
}

void BannerPreview::paintEvent(QPaintEvent*) {
    // A rounded rectangle of radius 8 filled with the secondary colour at 10 %, without a line.
    QPainter painter(this);
    RoundedBox::paint(painter, rect(), cornerRadius,
                      RoundedBox::withOpacity(RoundedBox::secondary(palette()), 0.1), QColor());
}

// Changes the visible sentence and the accessible name together, so a screen reader doesn't
// announce an earlier language.
void BannerPreview::setLanguage(const std::string& languageName) {
    text_->setText(qt(ProofScreenModel::bannerText(languageName)));
    setAccessibleName(qt(ProofScreenModel::bannerAccessibleName(languageName)));
}

// The model and downloads are held by reference and must outlive the screen. `shared` may be null,
// in which case proofOf leaves the mode unread, but the clock is needed by showEvent and so goes
// through required.
ProofScreen::ProofScreen(OnboardingFlow& model, LanguageDownloads& downloads,
                         std::shared_ptr<UserDefaults> shared, std::shared_ptr<Clock> clock,
                         QWidget* parent)
    : QWidget(parent),
      model_(model),
      downloads_(downloads),
      shared_(std::move(shared)),
      clock_(required(std::move(clock), "ProofViews clock")) {
    setObjectName("proofScreen");
    auto* column = centredColumn(this, 20);
    title_ = addTitle(column, {}, "proofScreenTitle", this);
    auto* rows = new QWidget(this);
    rows->setObjectName("proofStatusRows");
    rows->setFixedWidth(420);
    // rows_ is the layout inside the `rows` widget, not the widget itself; render empties and
    // refills it, while the widget keeps its place in the column.
    rows_ = flatColumn(rows, 10);
    column->addWidget(rows, 0, Qt::AlignHCenter);
    banner_ = new BannerPreview({}, this);
    // On its own the preview just caps its width at 420; fixing it here also sets the minimum, so
    // its edges line up with the status rows above.
    banner_->setFixedWidth(420);
    column->addWidget(banner_, 0, Qt::AlignHCenter);
    explanation_ = addExplanation(column, "proofScreenExplanation", this);
    column->addSpacing(6);
    main_ = new OnboardingButton(
        {},
        [this] {
            // One handler serves all the meanings of the button. action_ is read at the click, so
            // it holds what the last render stored and not what was set when the button was made.
            switch (action_) {
                case ProofScreenModel::Action::advanceToDone:
                    model_.advance(OnboardingState::Step::done);
                    break;
                case ProofScreenModel::Action::openSample:
                    // Asks the flow again instead of keeping the language from the last render, as
                    // it may have changed since. If no language is ready by now, the click does
                    // nothing.
                    if (auto ready = model_.readySampleLanguage()) model_.openSample(*ready);
                    break;
                case ProofScreenModel::Action::finishLater:
                    model_.finish(false);
                    break;
                case ProofScreenModel::Action::none:
                    break;
            }
        },
        this);
    main_->setObjectName("proofScreenMainButton");
    column->addWidget(main_, 0, Qt::AlignHCenter);
    //: Onboarding: button that skips this step.
    skip_ = linkButton(OnboardingTexts::localized("Skip"), "proofSkipButton", this);
    // Takes the same step as advanceToDone, but stays apart from action_, so skipping is possible
    // while the main button does something else.
    connect(skip_, &QPushButton::clicked, this,
            [this] { model_.advance(OnboardingState::Step::done); });
    column->addWidget(skip_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Last in the constructor, because render dereferences the title, rows, banner, explanation
    // and both buttons.
    follow(this, &ProofScreen::render, model_, &downloads_);
}

// Tells the flow when the proof step came into view. This is tied to showing, not to construction,
// since the widget can exist before the user sees it. Showing it again calls enterProof again with
// the new time.
void ProofScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.enterProof(clock_->now());
}

void ProofScreen::render() {
    const auto screen = ProofScreenModel::screen(proofOf(model_, shared_.get()));
    title_->setText(qt(screen.title));
    // The number of rows varies with the state, so they are built anew each time instead of being
    // matched to the old ones. The index starts at 0 again, which gives the first row the names
    // proofStatusIcon0 and proofStatusText0 after every render.
    clear(rows_);
    int index = 0;
    for (const auto& row : screen.rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        // The two branches return different pointer types; the cast gives the conditional a common
        // one. Both widgets get the widget that holds rows_ as parent, because a layout places
        // widgets but doesn't own them.
        QWidget* icon =
            row.done ? static_cast<QWidget*>(symbol("checkmark.circle.fill", SymbolImage::green(),
                                                    16, "", rows_->parentWidget()))
                     : spinner(rows_->parentWidget(), "");
        icon->setObjectName(QString("proofStatusIcon%1").arg(index));
        auto* label = textLabel(row.text, "", rows_->parentWidget());
        label->setObjectName(QString("proofStatusText%1").arg(index));
        line->addWidget(icon);
        line->addWidget(label, 1);
        rows_->addLayout(line);
        ++index;
    }
    banner_->setVisible(screen.bannerLanguage.has_value());
    // The name is set just when there is one; a hidden banner keeps its earlier text, which nobody
    // sees.
    if (screen.bannerLanguage) banner_->setLanguage(*screen.bannerLanguage);
    explanation_->setText(qt(screen.explanation));
    main_->setText(qt(screen.mainButton));
    // Stored in the same pass as the button's text, so the label and what a click does come from
    // one Screen value.
    action_ = screen.mainAction;
    skip_->setVisible(screen.showsSkip);
}

// Creates every part that some state of the panel can need, and render then shows or hides them.
// The model and downloads are held by reference and must outlive this widget.
ProofPanelContent::ProofPanelContent(OnboardingFlow& model, LanguageDownloads& downloads,
                                     std::function<void()> closePanel, QWidget* parent)
    : QWidget(parent), model_(model), downloads_(downloads), closePanel_(std::move(closePanel)) {
    setObjectName("proofPanelContent");
    auto* column = flatColumn(this, 14);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    seal_ = symbol("checkmark.seal.fill", SymbolImage::green(), 16, "proofPanelSeal", this);
    headline_ = textLabel({}, "proofPanelHeadline", this);
    // Scales from the label's own font, so the headline follows the desktop's text size: 10 points
    // become 11.
    applyFont(headline_, headline_->font().pointSizeF() * 1.1, true);
    header->addWidget(seal_);
    header->addWidget(headline_, 1);
    column->addLayout(header);
    text_ = textLabel({}, "proofPanelText", this);
    column->addWidget(text_);
    openSample_ = new QPushButton(qt(OnboardingTexts::localized("Open Sample Email")), this);
    openSample_->setObjectName("proofPanelOpenSampleButton");
    openSample_->setDefault(true);
    column->addWidget(openSample_, 0, Qt::AlignLeft);
    waiting_ = new QWidget(this);
    waiting_->setObjectName("proofPanelWaiting");
    auto* waitingRow = flatRow(waiting_, 8);
    waitingRow->addWidget(spinner(waiting_, "proofPanelSpinner"));
    waitingRow->addWidget(
        //: Setup panel: shown while waiting for Mail to show the sample email.
        textLabel(OnboardingTexts::localized("Waiting for Mail to show the sample…"),
                  "proofPanelWaitingText", waiting_),
        1);
    column->addWidget(waiting_);
    slowHint_ = textLabel({}, "proofPanelSlowHint", this, true);
    column->addWidget(slowHint_);
    openAgain_ = new QPushButton(qt(OnboardingTexts::localized("Open It Again")), this);
    openAgain_->setObjectName("proofPanelOpenAgainButton");
    // In a QDialog a push button is auto-default and would become the default once it has focus;
    // turning that off here prevents it.
    openAgain_->setAutoDefault(false);
    column->addWidget(openAgain_, 0, Qt::AlignLeft);
    auto* finishRow = new QHBoxLayout;
    finishRow->addStretch(1);
    //: Setup panel: button that ends setup.
    finishSetup_ = new QPushButton(qt(OnboardingTexts::localized("Finish Setup")), this);
    finishSetup_->setObjectName("finishSetupButton");
    finishSetup_->setDefault(true);
    finishRow->addWidget(finishSetup_);
    column->addLayout(finishRow);
    // Passes the member closePanel_, because the parameter of nearly the same name was already
    // moved from in the initialiser list.
    back_ = closePanelButton(OnboardingTexts::localized("Back to Tolvane"), "proofPanelBackButton",
                             this, closePanel_);
    column->addWidget(back_, 0, Qt::AlignLeft);

    // Shared by the first opening and the repeat, so both open whichever language is ready at the
    // click, and neither does anything when there is none.
    auto openReady = [this] {
        if (auto ready = model_.readySampleLanguage()) model_.openSample(*ready);
    };
    connect(openSample_, &QPushButton::clicked, this, openReady);
    connect(openAgain_, &QPushButton::clicked, this, openReady);
    // Moves the flow on to the done step; finish itself is called from the button on DoneScreen.
    connect(finishSetup_, &QPushButton::clicked, this,
            [this] { model_.advance(OnboardingState::Step::done); });
    follow(this, &ProofPanelContent::render, model_, &downloads_);
}

void ProofPanelContent::render() {
    // The null settings leave readyIsOnRequest false, so the panel's content can't depend on the
    // language mode. To make it do so, this widget would first have to be given the settings.
    const auto panel = ProofScreenModel::panel(proofOf(model_, nullptr));
    seal_->setVisible(panel.worked);
    headline_->setText(qt(panel.headline));
    // Once a colour is set on the label it no longer follows its parent, so both cases set one:
    // green after success, otherwise the panel's own text colour. `this->` is needed because the
    // local variable hides the palette() method.
    QPalette palette = headline_->palette();
    palette.setColor(QPalette::WindowText, panel.worked
                                               ? SymbolImage::green()
                                               : this->palette().color(QPalette::WindowText));
    headline_->setPalette(palette);
    // Hidden rather than left blank, as a visible empty label would still take up its line and the
    // column's spacing of 14.
    text_->setVisible(!panel.text.empty());
    text_->setText(qt(panel.text));
    openSample_->setVisible(panel.showsOpenSample);
    waiting_->setVisible(panel.showsWaiting);
    slowHint_->setVisible(!panel.slowHint.empty());
    slowHint_->setText(qt(panel.slowHint));
    // Depends on the hint's text, so the button and the hint appear and disappear together.
    openAgain_->setVisible(!panel.slowHint.empty());
    finishSetup_->setVisible(panel.showsFinishSetup);
    back_->setVisible(panel.showsBackToTolvane);
}

// Builds its content once and doesn't follow the model, since the facts take no state. The
// button's handler captures the model by reference, so the model must outlive the screen.
DoneScreen::DoneScreen(OnboardingFlow& model, QWidget* parent) : QWidget(parent) {
    setObjectName("doneScreen");
    auto* column = centredColumn(this, 24);
    column->addWidget(
        symbol("checkmark.seal.fill", SymbolImage::green(), 44, "doneScreenSymbol", this), 0,
        Qt::AlignHCenter);
    //: Onboarding, Done step: headline.
    addTitle(column, OnboardingTexts::localized("You're all set"), "doneScreenTitle", this);
    auto* facts = new QWidget(this);
    facts->setObjectName("doneScreenFacts");
    facts->setFixedWidth(440);
    auto* factColumn = flatColumn(facts, 18);
    int index = 0;
    for (const auto& fact : ProofScreenModel::doneFacts()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        auto* icon = symbol(fact.symbol, SymbolImage::accent(), 22, "", facts);
        icon->setObjectName(QString("doneFactSymbol%1").arg(index));
        // Aligned to the top so the symbol stays beside the fact's title when the detail wraps
        // over several lines.
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* factTitle = textLabel(fact.title, "", facts);
        factTitle->setObjectName(QString("doneFactTitle%1").arg(index));
        applyFont(factTitle, factTitle->font().pointSizeF(), true);
        auto* detail = textLabel(fact.detail, "", facts, true);
        detail->setObjectName(QString("doneFactDetail%1").arg(index));
        // Gives the detail 396 pixels to wrap in. The 440 repeats the fixed width of `facts` and
        // the 14 the row's spacing, so a change to either must be made here too.
        fitWrapped(detail, 440 - 30 - 14);
        texts->addWidget(factTitle);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        factColumn->addLayout(row);
        ++index;
    }
    column->addWidget(facts, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    // Ends onboarding with the same finish(false) that ProofScreen uses for finishLater.
    auto* start = new OnboardingButton(
        //: Onboarding, Done step: button that opens the settings window.
        qt(OnboardingTexts::localized("Start Using Tolvane")), [&model] { model.finish(false); },
        this);
    start->setObjectName("startUsingTolvaneButton");
    column->addWidget(start, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

}  // namespace tolvane
