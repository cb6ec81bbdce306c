#include "app/settings/settings_tab_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/settings/settings_rows.h"
#include "app/settings/settings_style.h"
#include "app/settings/settings_tab_model.h"
#include "app/settings/settings_view_text.h"
#include "app/settings/translation_settings_store.h"
#include "platform/appkit/picker.h"
#include "platform/appkit/symbol_image.h"

namespace tolvane {

using namespace SettingsRows;

SettingsTabView::SettingsTabView(TranslationSettingsStore& store,
                                 std::vector<SectionFactory> sections, About about,
                                 std::function<void(const std::string& url)> openURL,
                                 QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("settingsTab");
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 10, 20, 20);
    page->setSpacing(10);

    addOptions(page);
    //: Settings tab: title of the section with the sender rules.
    senders_ = addSection(page, "sendersSection",
                          settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Senders")));
    addSavedResults(page);
    for (const auto& make : sections) {
        if (QWidget* widget = make(this)) page->addWidget(widget);
    }
    addFeedback(page, about.feedbackURL, std::move(openURL));
    addAbout(page, about);
    page->addStretch(1);

    connect(&store_, &TranslationSettingsStore::changed, this, &SettingsTabView::refresh);
    connect(&store_, &TranslationSettingsStore::didReload, this, &SettingsTabView::refresh);
    refresh();
}

void SettingsTabView::addOptions(QVBoxLayout* page) {
    //: Settings tab: title of the section with the translation options.
    auto* options = addSection(page, "optionsSection",
                               settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Options")));
    //: Settings tab: switch that turns translation on or off.
    enabled_ = switchRow(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Translate emails")),
                         "translateEmailsSwitch");
    connect(enabled_, &QCheckBox::toggled, this,
            [this](bool on) { store_.update([on](TranslationSettings& s) { s.enabled = on; }); });
    options->addWidget(enabled_);
    baseLanguage_ = new Picker;
    baseLanguage_->setObjectName("baseLanguagePicker");
    connect(baseLanguage_, &QComboBox::activated, this, [this](int index) {
        const std::string code = baseLanguage_->itemData(index).toString().toStdString();
        if (code.empty()) return;
        store_.update([code](TranslationSettings& s) { s.baseLanguage = code; });
    });
    //: Settings tab: label of the menu that chooses the language emails are translated into.
    options->addLayout(valueRow(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Translate into")),
                                baseLanguage_));
    alwaysShowBanner_ =
        //: Settings tab: switch.
        switchRow(settingsText(QT_TRANSLATE_NOOP("SettingsTexts",
                                                 "Show banner on emails that aren't translated")),
                  "alwaysShowBannerSwitch");
    connect(alwaysShowBanner_, &QCheckBox::toggled, this, [this](bool on) {
        store_.update([on](TranslationSettings& s) { s.alwaysShowBanner = on; });
    });
    options->addWidget(alwaysShowBanner_);
    options->addWidget(SettingsStyle::caption(
        //: Settings tab: caption under the banner switch.
        settingsText(QT_TRANSLATE_NOOP(
            "SettingsTexts",
            "Lets you correct a wrongly detected language. A banner also appears automatically "
            "when detection is unsure."))));
    //: Settings tab: switch.
    inEmailBanner_ = switchRow(
        settingsText(QT_TRANSLATE_NOOP(
            "SettingsTexts", "Show the banner inside the email instead of Mail's banner")),
        "inEmailBannerSwitch");
    connect(inEmailBanner_, &QCheckBox::toggled, this,
            [this](bool on) { store_.setUseInEmailBanner(on); });
    options->addWidget(inEmailBanner_);
    options->addWidget(SettingsStyle::caption(
        //: Settings tab: caption under the in-email banner switch.
        settingsText(QT_TRANSLATE_NOOP(
            "SettingsTexts",
            "The banner inside the email shows the same messages but can't open the options."))));
    auto* iconLine = new QHBoxLayout;
    iconLine->setSpacing(3);
    //: Settings tab: first half of the hint, followed by the extension icon and the second half
    //: (ends with a space).
    auto* before = SettingsStyle::caption(settingsText(
        QT_TRANSLATE_NOOP("SettingsTexts", "To change translation options, click the ")));
    before->setWordWrap(false);
    iconLine->addWidget(before);
    auto* puzzle = new QLabel;
    puzzle->setObjectName("puzzlepieceSymbol");
    puzzle->setPixmap(
        SymbolImage::pixmap("puzzlepiece.extension", 12, SettingsStyle::color(Tint::secondary)));
    iconLine->addWidget(puzzle);
    //: Settings tab: second half of the hint, after the extension icon (starts with a space).
    auto* after = SettingsStyle::caption(
        settingsText(QT_TRANSLATE_NOOP("SettingsTexts", " icon at the top of the message")));
    after->setWordWrap(false);
    iconLine->addWidget(after);
    iconLine->addStretch(1);
    options->addLayout(iconLine);
    options->addWidget(
        //: Settings tab: caption on plain-text emails.
        SettingsStyle::caption(settingsText(
            QT_TRANSLATE_NOOP("SettingsTexts",
                              "Plain-text emails have no room for an in-email banner and "
                              "keep Mail's banner, without the button."))));
}

void SettingsTabView::addSavedResults(QVBoxLayout* page) {
    //: Settings tab: title of the section with the saved translations.
    auto* saved = addSection(page, "savedResultsSection",
                             settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Saved results")));
    cacheSize_ = new QLabel;
    cacheSize_->setObjectName("cacheSizeLabel");
    //: Settings tab: label before the size of the saved translations.
    saved->addLayout(valueRow(
        settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Translated emails on disk")), cacheSize_));
    auto* buttons = new QHBoxLayout;
    //: Settings tab: button that deletes the saved translations.
    auto* clearCache =
        new QPushButton(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Clear Cache")));
    clearCache->setObjectName("clearCacheButton");
    connect(clearCache, &QPushButton::clicked, this, [this] { store_.clearCache(); });
    buttons->addWidget(clearCache);
    resetChoices_ = new QPushButton;
    resetChoices_->setObjectName("resetChoicesButton");
    connect(resetChoices_, &QPushButton::clicked, this, [this] { store_.resetPerEmailChoices(); });
    buttons->addWidget(resetChoices_);
    buttons->addStretch(1);
    saved->addLayout(buttons);
    saved->addWidget(
        //: Settings tab: caption on saved translations.
        SettingsStyle::caption(settingsText(
            QT_TRANSLATE_NOOP("SettingsTexts",
                              "Opening an email again uses the saved result instead of "
                              "translating it again. Cleared automatically when settings "
                              "change."))));
}

void SettingsTabView::addFeedback(QVBoxLayout* page, const std::string& url,
                                  std::function<void(const std::string& url)> openURL) {
    //: Settings tab: title of the feedback section.
    auto* feedback = addSection(page, "feedbackSection",
                                settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Feedback")));
    //: Settings tab: button that opens a feedback e-mail.
    auto* send = linkButton(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Send Feedback")),
                            "sendFeedbackLink");
    connect(send, &QPushButton::clicked, this, [openURL = std::move(openURL), url] {
        if (openURL) openURL(url);
    });
    feedback->addWidget(send, 0, Qt::AlignLeft);
}

void SettingsTabView::addAbout(QVBoxLayout* page, const About& about) {
    //: Settings tab: title of the about section.
    auto* aboutRows =
        addSection(page, "aboutSection", settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "About")));
    auto* version = new QLabel(QString::fromStdString(about.versionString));
    version->setObjectName("versionLabel");
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    //: Settings tab: label before the version number.
    aboutRows->addLayout(
        valueRow(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Version")), version));
    auto* channel = new QLabel(QString::fromStdString(AppInfo::displayName(about.channel)));
    channel->setObjectName("installedFromLabel");
    channel->setStyleSheet(QStringLiteral("color: %1;")
                               .arg(SettingsStyle::rgba(SettingsStyle::color(
                                   channelTint(about.channel).value_or(Tint::secondary)))));
    //: Settings tab: label before the distribution channel.
    aboutRows->addLayout(
        valueRow(settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Installed from")), channel));
}

namespace {

// A switch shows its value, or, when none is known, neither state (a box neither ticked nor
// clear), as a picker with no entry chosen shows none.
void showValue(QCheckBox* box, const std::optional<bool>& value) {
    if (!value) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        return;
    }
    box->setTristate(false);
    box->setChecked(*value);
}

}  // namespace

void SettingsTabView::refresh() {
    const SettingsTabOptions shown =
        settingsTabOptions(HomeValues::of(store_), store_.useInEmailBanner());
    {
        const QSignalBlocker a(enabled_), b(alwaysShowBanner_), c(inEmailBanner_), d(baseLanguage_);
        showValue(enabled_, shown.enabled);
        showValue(alwaysShowBanner_, shown.alwaysShowBanner);
        showValue(inEmailBanner_, shown.useInEmailBanner);
        // Refilled only when the choices changed: refilling closes a picker the user holds open,
        // and the store changes often (the extension's status record alone every half minute).
        const auto& options = store_.baseLanguageOptions();
        if (options != shownBaseOptions_) {
            baseLanguage_->clear();
            for (const auto& code : options) {
                baseLanguage_->addItem(
                    QString::fromStdString(TranslationSettings::displayName(code)),
                    QString::fromStdString(code));
            }
            shownBaseOptions_ = options;
        }
        // No language chosen (-1) while the file's is not known.
        const int current =
            shown.baseLanguage
                ? baseLanguage_->findData(QString::fromStdString(*shown.baseLanguage))
                : -1;
        if (baseLanguage_->currentIndex() != current) baseLanguage_->setCurrentIndex(current);
    }
    cacheSize_->setText(QString::fromStdString(store_.cacheSizeText()));
    resetChoices_->setText(QString::fromStdString(resetChoicesTitle(store_.overrideCount())));
    resetChoices_->setEnabled(store_.overrideCount() > 0);
    if (!shownSenderRules_ || *shownSenderRules_ != store_.senderRules()) rebuildSenders();
}

void SettingsTabView::rebuildSenders() {
    shownSenderRules_ = store_.senderRules();
    clear(senders_);
    const auto& rules = store_.senderRules();
    if (rules.empty()) {
        auto* none = SettingsStyle::caption(
            //: Settings tab: shown while there is no sender rule.
            settingsText(QT_TRANSLATE_NOOP(
                "SettingsTexts",
                "None yet. In Mail, click Options on an email to always or never translate its "
                "sender.")));
        none->setObjectName("sendersEmptyText");
        senders_->addWidget(none);
        return;
    }
    int index = 0;
    for (const auto& rule : rules) {
        //: Settings tab: tooltip of the button that removes a sender rule.
        auto* row = new SenderRuleRow(
            index, rule.address, QString::fromStdString(senderRuleText(rule.mode)),
            settingsText(QT_TRANSLATE_NOOP("SettingsTexts", "Remove this rule")));
        connect(row, &SenderRuleRow::removeClicked, this,
                [this](const std::string& address) { store_.removeSenderRule(address); });
        senders_->addWidget(row);
        ++index;
    }
}

}  // namespace tolvane
