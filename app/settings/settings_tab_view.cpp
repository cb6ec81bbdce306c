#include "app/settings/settings_tab_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/settings/settings_rows.h"
#include "app/settings/settings_style.h"
#include "app/settings/settings_tab_model.h"
#include "app/settings/settings_texts.h"
#include "app/settings/translation_settings_store.h"
#include "platform/appkit/symbol_image.h"

namespace tolvane {

using namespace SettingsRows;

namespace {

QString text(const std::string& key) {
    return QString::fromStdString(SettingsTexts::localized(key));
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

    addOptions(page);
    senders_ = addSection(page, "sendersSection", text("Senders"));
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
    auto* options = addSection(page, "optionsSection", text("Options"));
    enabled_ = switchRow(text("Translate emails"), "translateEmailsSwitch");
    connect(enabled_, &QCheckBox::toggled, this,
            [this](bool on) { store_.update([on](TranslationSettings& s) { s.enabled = on; }); });
    options->addWidget(enabled_);
    baseLanguage_ = new QComboBox;
    baseLanguage_->setObjectName("baseLanguagePicker");
    connect(baseLanguage_, &QComboBox::activated, this, [this](int index) {
        const std::string code = baseLanguage_->itemData(index).toString().toStdString();
        if (code.empty()) return;
        store_.update([code](TranslationSettings& s) { s.baseLanguage = code; });
    });
    options->addLayout(valueRow(text("Translate into"), baseLanguage_));
    alwaysShowBanner_ =
        switchRow(text("Show banner on emails that aren't translated"), "alwaysShowBannerSwitch");
    connect(alwaysShowBanner_, &QCheckBox::toggled, this, [this](bool on) {
        store_.update([on](TranslationSettings& s) { s.alwaysShowBanner = on; });
    });
    options->addWidget(alwaysShowBanner_);
    options->addWidget(SettingsStyle::caption(
        text("Lets you correct a wrongly detected language. A banner also appears automatically "
             "when detection is unsure.")));
    inEmailBanner_ = switchRow(text("Show the banner inside the email instead of Mail's banner"),
                               "inEmailBannerSwitch");
    connect(inEmailBanner_, &QCheckBox::toggled, this,
            [this](bool on) { store_.setUseInEmailBanner(on); });
    options->addWidget(inEmailBanner_);
    options->addWidget(SettingsStyle::caption(
        text("The banner inside the email shows the same messages but can't open the options.")));
    auto* iconLine = new QHBoxLayout;
    iconLine->setSpacing(3);
    auto* before = SettingsStyle::caption(text("To change translation options, click the "));
    before->setWordWrap(false);
    iconLine->addWidget(before);
    auto* puzzle = new QLabel;
    puzzle->setObjectName("puzzlepieceSymbol");
    puzzle->setPixmap(
        SymbolImage::pixmap("puzzlepiece.extension", 12, SettingsStyle::color(Tint::secondary)));
    iconLine->addWidget(puzzle);
    auto* after = SettingsStyle::caption(text(" icon at the top of the message"));
    after->setWordWrap(false);
    iconLine->addWidget(after);
    iconLine->addStretch(1);
    options->addLayout(iconLine);
    options->addWidget(
        SettingsStyle::caption(text("Plain-text emails have no room for an in-email banner and "
                                    "keep Mail's banner, without the button.")));
}

void SettingsTabView::addSavedResults(QVBoxLayout* page) {
    auto* saved = addSection(page, "savedResultsSection", text("Saved results"));
    cacheSize_ = new QLabel;
    cacheSize_->setObjectName("cacheSizeLabel");
    saved->addLayout(valueRow(text("Translated emails on disk"), cacheSize_));
    auto* buttons = new QHBoxLayout;
    auto* clearCache = new QPushButton(text("Clear Cache"));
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
        SettingsStyle::caption(text("Opening an email again uses the saved result instead of "
                                    "translating it again. Cleared automatically when settings "
                                    "change.")));
}

void SettingsTabView::addFeedback(QVBoxLayout* page, const std::string& url,
                                  std::function<void(const std::string& url)> openURL) {
    auto* feedback = addSection(page, "feedbackSection", text("Feedback"));
    auto* send = linkButton(text("Send Feedback"), "sendFeedbackLink");
    connect(send, &QPushButton::clicked, this, [openURL = std::move(openURL), url] {
        if (openURL) openURL(url);
    });
    feedback->addWidget(send, 0, Qt::AlignLeft);
}

void SettingsTabView::addAbout(QVBoxLayout* page, const About& about) {
    auto* aboutRows = addSection(page, "aboutSection", text("About"));
    auto* version = new QLabel(QString::fromStdString(about.versionString));
    version->setObjectName("versionLabel");
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    aboutRows->addLayout(valueRow(text("Version"), version));
    auto* channel = new QLabel(QString::fromStdString(AppInfo::displayName(about.channel)));
    channel->setObjectName("installedFromLabel");
    channel->setStyleSheet(QStringLiteral("color: %1;")
                               .arg(SettingsStyle::rgba(SettingsStyle::color(
                                   channelTint(about.channel).value_or(Tint::secondary)))));
    aboutRows->addLayout(valueRow(text("Installed from"), channel));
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
    clear(senders_);
    const auto& rules = store_.senderRules();
    if (rules.empty()) {
        auto* none = SettingsStyle::caption(
            text("None yet. In Mail, click Options on an email to always or never translate its "
                 "sender."));
        none->setObjectName("sendersEmptyText");
        senders_->addWidget(none);
        return;
    }
    int index = 0;
    for (const auto& rule : rules) {
        auto* row = new SenderRuleRow(index, rule.address,
                                      QString::fromStdString(senderRuleText(rule.mode)),
                                      text("Remove this rule"));
        connect(row, &SenderRuleRow::removeClicked, this,
                [this](const std::string& address) { store_.removeSenderRule(address); });
        senders_->addWidget(row);
        ++index;
    }
}

}  // namespace tolvane
