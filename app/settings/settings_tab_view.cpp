#include "app/settings/settings_tab_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settings/settings_style.h"
#include "app/settings/settings_tab_model.h"
#include "app/settings/settings_texts.h"
#include "app/settings/translation_settings_store.h"
#include "platform/appkit/symbol_image.h"

namespace tolvane {

namespace {

QString text(const std::string& key) {
    return QString::fromStdString(SettingsTexts::localized(key));
}

// A titled group of rows.
QVBoxLayout* section(QVBoxLayout* page, const QString& objectName, const QString& title) {
    if (!title.isEmpty()) {
        auto* header = new QLabel(title);
        QFont bold = header->font();
        bold.setWeight(QFont::DemiBold);
        header->setFont(bold);
        page->addWidget(header);
    }
    auto* box = new QWidget;
    box->setObjectName(objectName);
    SettingsStyle::makeCard(box);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(8);
    page->addWidget(box);
    return rows;
}

QCheckBox* toggle(const QString& title, const char* name) {
    auto* box = new QCheckBox(title);
    box->setObjectName(name);
    return box;
}

}  // namespace

SettingsTabView::SettingsTabView(TranslationSettingsStore& store,
                                 std::vector<SectionFactory> sections, About about,
                                 std::function<void(const std::string& url)> openURL,
                                 QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("settingsTab");
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 10, 20, 20);
    page->setSpacing(10);

    //: Settings tab: title of the section with the translation options.
    auto* options =
        section(page, "optionsSection", text(QT_TRANSLATE_NOOP("SettingsTexts", "Options")));
    //: Settings tab: switch that turns translation on or off.
    enabled_ = toggle(text(QT_TRANSLATE_NOOP("SettingsTexts", "Translate emails")),
                      "translateEmailsSwitch");
    connect(enabled_, &QCheckBox::toggled, this,
            [this](bool on) { store_.update([on](TranslationSettings& s) { s.enabled = on; }); });
    options->addWidget(enabled_);
    auto* baseRow = new QHBoxLayout;
    //: Settings tab: label of the menu that chooses the language emails are translated into.
    baseRow->addWidget(new QLabel(text(QT_TRANSLATE_NOOP("SettingsTexts", "Translate into"))));
    baseRow->addStretch(1);
    baseLanguage_ = new QComboBox;
    baseLanguage_->setObjectName("baseLanguagePicker");
    connect(baseLanguage_, &QComboBox::activated, this, [this](int index) {
        const std::string code = baseLanguage_->itemData(index).toString().toStdString();
        if (code.empty()) return;
        store_.update([code](TranslationSettings& s) { s.baseLanguage = code; });
    });
    baseRow->addWidget(baseLanguage_);
    options->addLayout(baseRow);
    alwaysShowBanner_ =
        //: Settings tab: switch.
        toggle(text(QT_TRANSLATE_NOOP("SettingsTexts",
                                      "Show banner on emails that aren't translated")),
               "alwaysShowBannerSwitch");
    connect(alwaysShowBanner_, &QCheckBox::toggled, this, [this](bool on) {
        store_.update([on](TranslationSettings& s) { s.alwaysShowBanner = on; });
    });
    options->addWidget(alwaysShowBanner_);
    options->addWidget(SettingsStyle::caption(
        //: Settings tab: caption under the banner switch.
        text(QT_TRANSLATE_NOOP(
            "SettingsTexts",
            "Lets you correct a wrongly detected language. A banner also appears automatically "
            "when detection is unsure."))));
    //: Settings tab: switch.
    inEmailBanner_ =
        toggle(text(QT_TRANSLATE_NOOP("SettingsTexts",
                                      "Show the banner inside the email instead of Mail's banner")),
               "inEmailBannerSwitch");
    connect(inEmailBanner_, &QCheckBox::toggled, this,
            [this](bool on) { store_.setUseInEmailBanner(on); });
    options->addWidget(inEmailBanner_);
    options->addWidget(SettingsStyle::caption(
        //: Settings tab: caption under the in-email banner switch.
        text(QT_TRANSLATE_NOOP(
            "SettingsTexts",
            "The banner inside the email shows the same messages but can't open the options."))));
    auto* iconLine = new QHBoxLayout;
    iconLine->setSpacing(3);
    //: Settings tab: first half of the hint, followed by the extension icon and the second half
    //: (ends with a space).
    auto* before = SettingsStyle::caption(
        text(QT_TRANSLATE_NOOP("SettingsTexts", "To change translation options, click the ")));
    before->setWordWrap(false);
    iconLine->addWidget(before);
    auto* puzzle = new QLabel;
    puzzle->setObjectName("puzzlepieceSymbol");
    puzzle->setPixmap(
        SymbolImage::pixmap("puzzlepiece.extension", 12, SettingsStyle::color(Tint::secondary)));
    iconLine->addWidget(puzzle);
    //: Settings tab: second half of the hint, after the extension icon (starts with a space).
    auto* after = SettingsStyle::caption(
        text(QT_TRANSLATE_NOOP("SettingsTexts", " icon at the top of the message")));
    after->setWordWrap(false);
    iconLine->addWidget(after);
    iconLine->addStretch(1);
    options->addLayout(iconLine);
    options->addWidget(
        //: Settings tab: caption on plain-text emails.
        SettingsStyle::caption(
            text(QT_TRANSLATE_NOOP("SettingsTexts",
                                   "Plain-text emails have no room for an in-email banner and "
                                   "keep Mail's banner, without the button."))));

    //: Settings tab: title of the section with the sender rules.
    senders_ = section(page, "sendersSection", text(QT_TRANSLATE_NOOP("SettingsTexts", "Senders")));

    //: Settings tab: title of the section with the saved translations.
    auto* saved = section(page, "savedResultsSection",
                          text(QT_TRANSLATE_NOOP("SettingsTexts", "Saved results")));
    auto* sizeRow = new QHBoxLayout;
    //: Settings tab: label before the size of the saved translations.
    sizeRow->addWidget(
        new QLabel(text(QT_TRANSLATE_NOOP("SettingsTexts", "Translated emails on disk"))));
    sizeRow->addStretch(1);
    cacheSize_ = new QLabel;
    cacheSize_->setObjectName("cacheSizeLabel");
    sizeRow->addWidget(cacheSize_);
    saved->addLayout(sizeRow);
    auto* buttons = new QHBoxLayout;
    //: Settings tab: button that deletes the saved translations.
    auto* clearCache = new QPushButton(text(QT_TRANSLATE_NOOP("SettingsTexts", "Clear Cache")));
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
        SettingsStyle::caption(
            text(QT_TRANSLATE_NOOP("SettingsTexts",
                                   "Opening an email again uses the saved result instead of "
                                   "translating it again. Cleared automatically when settings "
                                   "change."))));

    for (const auto& make : sections) {
        if (QWidget* widget = make(this)) page->addWidget(widget);
    }

    //: Settings tab: title of the feedback section.
    auto* feedback =
        section(page, "feedbackSection", text(QT_TRANSLATE_NOOP("SettingsTexts", "Feedback")));
    //: Settings tab: button that opens a feedback e-mail.
    auto* send = new QPushButton(text(QT_TRANSLATE_NOOP("SettingsTexts", "Send Feedback")));
    send->setObjectName("sendFeedbackLink");
    send->setFlat(true);
    send->setCursor(Qt::PointingHandCursor);
    send->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; }")
                            .arg(SettingsStyle::rgba(SettingsStyle::color(Tint::accent))));
    const std::string url = about.feedbackURL;
    connect(send, &QPushButton::clicked, this, [openURL, url] {
        if (openURL) openURL(url);
    });
    feedback->addWidget(send, 0, Qt::AlignLeft);

    //: Settings tab: title of the about section.
    auto* aboutRows =
        section(page, "aboutSection", text(QT_TRANSLATE_NOOP("SettingsTexts", "About")));
    auto* versionRow = new QHBoxLayout;
    //: Settings tab: label before the version number.
    versionRow->addWidget(new QLabel(text(QT_TRANSLATE_NOOP("SettingsTexts", "Version"))));
    versionRow->addStretch(1);
    auto* version = new QLabel(QString::fromStdString(about.versionString));
    version->setObjectName("versionLabel");
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    versionRow->addWidget(version);
    aboutRows->addLayout(versionRow);
    auto* channelRow = new QHBoxLayout;
    //: Settings tab: label before the distribution channel.
    channelRow->addWidget(new QLabel(text(QT_TRANSLATE_NOOP("SettingsTexts", "Installed from"))));
    channelRow->addStretch(1);
    auto* channel = new QLabel(QString::fromStdString(AppInfo::displayName(about.channel)));
    channel->setObjectName("installedFromLabel");
    channel->setStyleSheet(QStringLiteral("color: %1;")
                               .arg(SettingsStyle::rgba(SettingsStyle::color(
                                   channelTint(about.channel).value_or(Tint::secondary)))));
    channelRow->addWidget(channel);
    aboutRows->addLayout(channelRow);
    page->addStretch(1);

    connect(&store_, &TranslationSettingsStore::changed, this, &SettingsTabView::refresh);
    connect(&store_, &TranslationSettingsStore::didReload, this, &SettingsTabView::refresh);
    refresh();
}

void SettingsTabView::refresh() {
    const auto& settings = store_.settings();
    {
        const QSignalBlocker a(enabled_), b(alwaysShowBanner_), c(inEmailBanner_), d(baseLanguage_);
        enabled_->setChecked(settings.enabled);
        alwaysShowBanner_->setChecked(settings.alwaysShowBanner);
        inEmailBanner_->setChecked(store_.useInEmailBanner());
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
        const int current = baseLanguage_->findData(QString::fromStdString(settings.baseLanguage));
        if (baseLanguage_->currentIndex() != current) baseLanguage_->setCurrentIndex(current);
    }
    cacheSize_->setText(QString::fromStdString(store_.cacheSizeText()));
    resetChoices_->setText(QString::fromStdString(resetChoicesTitle(store_.overrideCount())));
    resetChoices_->setEnabled(store_.overrideCount() > 0);
    if (!shownSenderRules_ || *shownSenderRules_ != store_.senderRules()) rebuildSenders();
}

void SettingsTabView::rebuildSenders() {
    shownSenderRules_ = store_.senderRules();
    while (QLayoutItem* item = senders_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto& rules = store_.senderRules();
    if (rules.empty()) {
        auto* none = SettingsStyle::caption(
            //: Settings tab: shown while there is no sender rule.
            text(QT_TRANSLATE_NOOP(
                "SettingsTexts",
                "None yet. In Mail, click Options on an email to always or never translate its "
                "sender.")));
        none->setObjectName("sendersEmptyText");
        senders_->addWidget(none);
        return;
    }
    int index = 0;
    for (const auto& rule : rules) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("senderRule%1").arg(index));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* address = new QLabel(QString::fromStdString(rule.address));
        address->setObjectName(QStringLiteral("senderRuleAddress%1").arg(index));
        // A sender writes this address: markup in it is shown, never obeyed.
        address->setTextFormat(Qt::PlainText);
        line->addWidget(address);
        line->addStretch(1);
        auto* mode = SettingsStyle::caption(QString::fromStdString(senderRuleText(rule.mode)));
        mode->setWordWrap(false);
        line->addWidget(mode);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("senderRuleRemove%1").arg(index));
        remove->setAutoRaise(true);
        remove->setIcon(SymbolImage::icon("minus.circle", SettingsStyle::color(Tint::secondary)));
        //: Settings tab: tooltip of the button that removes a sender rule.
        remove->setToolTip(text(QT_TRANSLATE_NOOP("SettingsTexts", "Remove this rule")));
        const std::string ruleAddress = rule.address;
        connect(remove, &QToolButton::clicked, this,
                [this, ruleAddress] { store_.removeSenderRule(ruleAddress); });
        line->addWidget(remove);
        senders_->addWidget(row);
        ++index;
    }
}

}  // namespace tolvane
