/*
 * Builds the window once, as a column of bar, header, tab switch, note and stacked pages, then
 * routes requests between those widgets and the store. Child views call back into the window,
 * which passes downloads to the download task, setting changes to the store and mail set-up to the
 * services. Store signals come the other way: one locks or unlocks the tabs, the other takes a
 * pending download request, which waits until the window has first been shown. Both sheets are
 * built on demand and tracked by guarded pointers that turn null once a closed sheet is deleted.
 */
#include "app/settings/translation_settings_view.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/settings/add_language_sheet.h"
#include "app/settings/channel_badge.h"
#include "app/settings/glass_tab_switch.h"
#include "app/settings/home_header_view.h"
#include "app/settings/languages_tab_view.h"
#include "app/settings/settings_style.h"
#include "app/settings/settings_view_text.h"
#include "app/settings/translation_settings_store.h"
#include "platform/appkit/symbol_image.h"

namespace tolvane {

namespace {

// Form content that scrolls up fades out over the top 22 points of the tab area.
class TopFade : public QWidget {
  public:
    explicit TopFade(QWidget* parent) : QWidget(parent) {
        // The strip lies over the top of the form, so clicks have to pass through it to the
        // controls beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(22);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor window = palette().color(QPalette::Window);
        // The same colour at zero alpha, so only the opacity changes down the strip: halfway, at
        // 11 points, the content shows at about half strength. The palette is read at each paint,
        // so a changed theme is picked up.
        QColor clear = window;
        clear.setAlpha(0);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, window);
        gradient.setColorAt(1, clear);
        painter.fillRect(rect(), gradient);
    }
};

// Takes ownership of the content, which may arrive without a parent: setWidget() reparents it into
// the viewport.
QScrollArea* scrolling(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // A child of the viewport, not of the content, so it stays at the top while the content moves
    // under it.
    auto* fade = new TopFade(scroll->viewport());
    fade->raise();
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, fade,
                     [fade, scroll] { fade->setFixedWidth(scroll->viewport()->width()); });
    // Wide enough to cover the tab before the first range change supplies the real width; the
    // viewport clips what sticks out.
    fade->setFixedWidth(2000);
    return scroll;
}

}  // namespace

// The download task is built from services_, not from the parameter, which has been moved from by
// then. This relies on services_ being declared before downloads_ in the class.
TranslationSettingsView::TranslationSettingsView(TranslationSettingsStore& store, Services services,
                                                 QWidget* parent)
    : QWidget(parent),
      store_(store),
      services_(std::move(services)),
      downloads_(std::make_unique<LanguageDownloadTask>(store, services_.preparePair)) {
    setObjectName("translationSettingsView");
    // Has to come before the header is built, because the header is given the dereferenced
    // pointer.
    if (!services_.problemReports) services_.problemReports = std::make_shared<ProblemReports>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 0);
    bar->addWidget(new ChannelBadge(services_.about.channel, services_.summaryLine, this));
    bar->addStretch(1);
    //: Title and button of the Check Setup sheet.
    auto* check =
        new QPushButton(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Check Setup")), this);
    check->setObjectName("checkSetupButton");
    check->setIcon(SymbolImage::icon("stethoscope", palette().color(QPalette::ButtonText)));
    //: Tooltip of the Check Setup button.
    check->setToolTip(settingsText(
        QT_TRANSLATE_NOOP("SettingsTexts", "Check that Tolvane is ready and see what to fix")));
    connect(check, &QPushButton::clicked, this, &TranslationSettingsView::showCheckSetup);
    bar->addWidget(check);
    layout->addLayout(bar);

    header_ = new HomeHeaderView(
        store_, *services_.problemReports,
        [this](const HomeProblem& problem) { applyProblemFix(problem, "home"); }, this);
    // At most 744 wide, centred when the window is wider; the tabs below take the full width.
    auto* headerRow = new QHBoxLayout;
    headerRow->addStretch(1);
    // With stretch 1000 against 1 on each side, the header takes nearly all the width until it
    // reaches its maximum. A 1000-point window then leaves 256 points, about 128 on each side.
    headerRow->addWidget(header_, 1000);
    headerRow->addStretch(1);
    layout->addLayout(headerRow);

    tabSwitch_ = new GlassTabSwitch(
        //: Settings window: tab title.
        {{static_cast<int>(HomeTab::settings),
          settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Settings")), "settingsTabButton"},
         //: Settings window: tab title.
         {static_cast<int>(HomeTab::languages),
          settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Languages")), "languagesTabButton"}},
        static_cast<int>(tab_), this);
    connect(tabSwitch_, &GlassTabSwitch::selectionChanged, this,
            [this](int value) { setTab(static_cast<HomeTab>(value)); });
    layout->addSpacing(16);
    layout->addWidget(tabSwitch_, 0, Qt::AlignHCenter);
    layout->addSpacing(24);

    // While the settings record cannot be read, a change could not be saved: the tabs' controls
    // are off and this line says why, instead of a change that vanishes at the next sync.
    //: Settings window: above the tabs while the settings file can't be read or saved.
    lockedNote_ = SettingsStyle::caption(
        settingsText(QT_TRANSLATE_NOOP("SettingsTexts",
                                       "Changes can't be saved until the settings file can be "
                                       "read again (see above).")),
        this);
    lockedNote_->setObjectName("settingsLockedNote");
    lockedNote_->setWordWrap(true);
    lockedNote_->setAlignment(Qt::AlignHCenter);
    lockedNote_->setContentsMargins(20, 0, 20, 12);
    layout->addWidget(lockedNote_);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName("tabPages");
    settingsTab_ = new SettingsTabView(store_, services_.applicationSections, services_.about,
                                       services_.openURL);
    // Pages are added in the order setTab() counts on: Settings is index 0 and Languages index 1.
    pages_->addWidget(scrolling(settingsTab_, pages_));
    languagesTab_ = new LanguagesTabView(
        store_, {[this](const std::string& code) { startLanguageDownload(code, "settings"); },
                 [this] { showAddLanguage(); },
                 [this](LanguagesTabView::OpenedFolder done) {
                     if (services_.openTranslationLanguages)
                         services_.openTranslationLanguages(std::move(done));
                 }});
    pages_->addWidget(scrolling(languagesTab_, pages_));
    layout->addWidget(pages_, 1);

    connect(&store_, &TranslationSettingsStore::downloadRequestChanged, this,
            &TranslationSettingsView::takeDownloadRequest);
    connect(&store_, &TranslationSettingsStore::changed, this,
            &TranslationSettingsView::showWhetherChangesSave);
    // The signal reports later changes only, so the starting state is applied here, once the note
    // and both tabs exist.
    showWhetherChangesSave();
}

// Locks only the two tabs. The header and the Check Setup button stay usable while the file can't
// be read.
void TranslationSettingsView::showWhetherChangesSave() {
    const bool saves = store_.settingsFileStatus().ok();
    lockedNote_->setVisible(!saves);
    // The tabs' contents, not their scroll areas: what they show can still be scrolled to.
    settingsTab_->setEnabled(saves);
    languagesTab_->setEnabled(saves);
}

// Deletes open sheets while the window's members still exist; left to the QWidget destructor, they
// would go after those members. A sheet already gone leaves a null pointer, and deleting null does
// nothing.
TranslationSettingsView::~TranslationSettingsView() {
    delete checkSheet_.data();
    delete addSheet_.data();
}

// Shared by clicks on the switch and by download requests, so the stored tab, the switch and the
// visible page change together.
void TranslationSettingsView::setTab(HomeTab tab) {
    tab_ = tab;
    tabSwitch_->setSelection(static_cast<int>(tab));
    pages_->setCurrentIndex(tab == HomeTab::languages ? 1 : 0);
}

void TranslationSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored, and don't count as a new appearance.
    if (event->spontaneous()) return;
    store_.load();
    // The flag is set after load(), so a request signalled during the first load is ignored by the
    // slot and taken once, by the call below.
    if (!appeared_) {
        appeared_ = true;
        takeDownloadRequest();
    }
}

void TranslationSettingsView::takeDownloadRequest() {
    if (!appeared_) return;
    // The task decides what to do with the request and gets a callback that brings the Languages
    // tab forward.
    downloads_->handleDownloadRequest(store_.downloadRequest(),
                                      [this] { setTab(HomeTab::languages); });
}

void TranslationSettingsView::startLanguageDownload(const std::string& code,
                                                    const std::string& source) {
    downloads_->startLanguageDownload(code, source);
}

// Common path for the header ("home") and the Check Setup sheet ("check_setup"). A notDownloaded
// problem with code "fr" from the sheet is tracked first, then becomes startLanguageDownload("fr",
// "check_setup").
void TranslationSettingsView::applyProblemFix(const HomeProblem& problem,
                                              const std::string& source) {
    store_.track("problem_fix_clicked",
                 {{"problem", PropertyValue(problem.key())}, {"source", PropertyValue(source)}});
    switch (problem.kind) {
        case HomeProblem::Case::notDownloaded:
            startLanguageDownload(problem.code, source);
            break;
        case HomeProblem::Case::translationOff:
            store_.update([](TranslationSettings& settings) { settings.enabled = true; });
            break;
        // Both cases lead to the same mail step; without that service, the click is still tracked
        // but nothing opens.
        case HomeProblem::Case::notInMail:
        case HomeProblem::Case::mailQuiet:
            if (services_.onSetUpMail) services_.onSetUpMail();
            break;
        case HomeProblem::Case::mailNeedsRestart:
            store_.quitAndReopenMail(source);
            break;
        case HomeProblem::Case::settingsUnreadable:
            break;  // the card has no button: only the user can give the file back
    }
}

void TranslationSettingsView::showCheckSetup() {
    // One sheet at a time: a second click while it is open does nothing. After it closes and is
    // deleted, the next click builds a new one.
    if (!services_.checkSetup || checkSheet_) return;
    auto* sheet = new QDialog(this);
    sheet->setObjectName("checkSetupSheet");
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Check Setup")));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content keeps this callback, so it holds a guarded pointer and does nothing if the
    // window is gone.
    QPointer<TranslationSettingsView> self(this);
    QWidget* content = services_.checkSetup(sheet, [self](HomeProblem problem) {
        if (self) self->applyProblemFix(problem, "check_setup");
    });
    // The factory may decline by returning null. The sheet was never shown, so no close would
    // delete it; checkSheet_ is still null, so a later click can try again.
    if (!content) {
        delete sheet;
        return;
    }
    layout->addWidget(content);
    checkSheet_ = sheet;
    // open() returns at once and leaves the sheet modal to this window, so no nested event loop
    // runs here.
    sheet->open();
}

void TranslationSettingsView::showAddLanguage() {
    if (addSheet_) return;
    const auto& detected = store_.settings().detectLanguages;
    TranslationSettingsStore* store = &store_;
    // The sheet gets a set built from the detected languages as they are now, without duplicates.
    // A chosen code goes straight to the store, which has to outlive the sheet.
    auto* sheet = new AddLanguageSheet(
        store_.settings().baseLanguage, std::set<std::string>(detected.begin(), detected.end()),
        [store](const std::string& code) { store->addLanguage(code); }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    addSheet_ = sheet;
    sheet->open();
}

AddLanguageSheet* TranslationSettingsView::addLanguageSheet() const {
    // The pointer is kept as a QDialog, so the header needs only a forward declaration of the
    // sheet. The cast gives null when no sheet exists.
    return qobject_cast<AddLanguageSheet*>(addSheet_.data());
}

}  // namespace tolvane
