#include "extension/options/translation_options_view.h"

#include <algorithm>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "extension/options/brand_mark.h"
#include "extension/options/copy_diagnostics_button.h"
#include "extension/options/line_limited_label.h"
#include "extension/options/options_links.h"
#include "extension/options/options_popup_size.h"
#include "extension/options/options_texts.h"
#include "extension/options/saved_note.h"
#include "extension/presentation/in_email_banner.h"
#include "platform/appkit/picker.h"
#include "platform/appkit/workspace.h"

namespace tolvane {

namespace {

using Choice = TranslationOptionsModel::Choice;
using LanguageMode = TranslationSettings::LanguageMode;

constexpr int headlineLines = 4;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Not named tr(): inside the view's members QObject::tr would hide it and skip the catalogue; nor
// localized(): the catalogue tools would take it for a lookup of its argument and miss the
// marked key inside.
QString shownText(const char* key) {
    return q(OptionsTexts::localized(key));
}

std::vector<Choice> allChoices() {
    return {Choice::automatic, Choice::always, Choice::never};
}

std::string choiceTitle(const Choice& choice) {
    return TranslationOptionsModel::title(choice);
}

std::string modeTitle(const LanguageMode& mode) {
    return LanguageModes::title(mode);
}

QFont headlineFont(const QFont& base) {
    QFont font = base;
    font.setBold(true);
    font.setPointSizeF(base.pointSizeF() * 1.08);
    return font;
}

QFont subheadlineFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.92);
    return font;
}

QLabel* plainLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

void useSecondaryColour(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

TranslationOptionsView::TranslationOptionsView(std::shared_ptr<TranslationOptionsModel> model,
                                               bool measuring, std::shared_ptr<Workspace> workspace,
                                               std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      workspace_(std::move(workspace)),
      //: Options popup: title of the choice for this one email.
      choice_(allChoices(), choiceTitle, OptionsTexts::localized("This email")),
      //: Options popup: title of the choice for every email from this sender.
      sender_(allChoices(), choiceTitle, OptionsTexts::localized("From this sender")),
      languageMode_(
          std::vector<LanguageMode>(LanguageModes::allCases.begin(), LanguageModes::allCases.end()),
          modeTitle, std::string()) {
    setObjectName(QStringLiteral("translationOptionsView"));
    // The content and the Details pane share one cell: the pane covers the content, which keeps
    // its place and size underneath, so the popup does not change size.
    auto* stack = new QGridLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("optionsContent"));
    auto* root = new QVBoxLayout(content_);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(14);
    buildHeader(content_);
    buildChoices(content_);
    buildFooter(content_, std::move(clock));
    QSizePolicy keep = content_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    content_->setSizePolicy(keep);
    stack->addWidget(content_, 0, 0, Qt::AlignTop);
    buildDetails();
    stack->addWidget(details_, 0, 0);
    if (measuring) {
        setFixedWidth(OptionsPopupSize::width);
    } else {
        stack->setRowStretch(0, 1);
    }

    observer_ = model_->observe([this] { refresh(); });
    refresh();
}

TranslationOptionsView::~TranslationOptionsView() {
    if (model_) model_->unobserve(observer_);
}

void TranslationOptionsView::buildHeader(QWidget* content) {
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    row->addWidget(brandMark(TolvaneBrand::icon(), content), 0, Qt::AlignTop);

    // The texts take the room they need in the state shown, so no empty band stands under them.
    // The settings file's note stands apart from the texts that keep their room: it is there only
    // while the file cannot be used, and the room it took goes with it.
    auto* header = new QWidget(content);
    header->setObjectName(QStringLiteral("headerColumn"));
    auto* outer = new QVBoxLayout(header);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(3);
    auto* texts = new QWidget(header);
    texts->setObjectName(QStringLiteral("headerTexts"));
    headerTexts_ = texts;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    //: Options popup: heading over the reason the email was left as written.
    why_ = plainLabel(shownText(QT_TRANSLATE_NOOP("OptionsTexts", "Why wasn't this translated?")),
                      texts, "whyNotTranslatedLabel");
    why_->setFont(subheadlineFont(font()));
    useSecondaryColour(why_);
    // Every reason the popup gives fits in its lines at the popup's width; only a sentence made
    // long by what the message brings (a sender's address) is cut, so it never pushes the rows
    // out of the popup.
    headline_ = new LineLimitedLabel(headlineLines, texts);
    headline_->setObjectName(QStringLiteral("headlineLabel"));
    headline_->setFont(headlineFont(font()));
    detail_ = plainLabel(QString(), texts, "detailLabel");
    detail_->setFont(subheadlineFont(font()));
    useSecondaryColour(detail_);
    // While the settings file cannot be read, the header says so in words of its own, wrapped
    // whole: the language row then shows no mode as made.
    settingsNote_ = plainLabel(QString(), header, "settingsNoteLabel");
    settingsNote_->setFont(subheadlineFont(font()));
    settingsNote_->setWordWrap(true);
    column->addWidget(why_);
    column->addWidget(headline_);
    column->addWidget(detail_);
    outer->addWidget(texts);
    outer->addWidget(settingsNote_);
    row->addWidget(header, 1, Qt::AlignTop);
    row->addSpacing(8);

    primary_ = new QPushButton(content);
    primary_->setObjectName(QStringLiteral("primaryActionButton"));
    primary_->setAutoDefault(false);
    row->addWidget(primary_, 0, Qt::AlignTop);
    connect(primary_, &QPushButton::clicked, this, [this] { runPrimaryAction(); });
    // Return is the default action while "Translate This Email" is offered.
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    returnKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(returnKey, &QShortcut::activated, this, [this] {
        if (primaryAction_ == PrimaryAction::translate && !showDetails_) runPrimaryAction();
    });

    static_cast<QVBoxLayout*>(content->layout())->addLayout(row);
}

void TranslationOptionsView::buildChoices(QWidget* content) {
    choiceBlock_ = new QWidget(content);
    choiceBlock_->setObjectName(QStringLiteral("choiceBlock"));
    auto* block = new QVBoxLayout(choiceBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(14);
    block->addWidget(divider(choiceBlock_));

    grid_ = new QGridLayout();
    auto* grid = grid_;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(2, 1);
    const auto labelAlignment = Qt::AlignRight | Qt::AlignVCenter;
    auto addRow = [&](int row, QLabel* label, QWidget* control) {
        grid->addWidget(label, row, 0, labelAlignment);
        grid->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    };

    std::weak_ptr<TranslationOptionsModel> weak = model_;
    choice_.control()->setObjectName(QStringLiteral("emailChoiceSegments"));
    //: Options popup: label of the choice for this one email.
    addRow(0, plainLabel(shownText(QT_TRANSLATE_NOOP("OptionsTexts", "This email:")), choiceBlock_),
           choice_.control());

    //: Options popup: label of the rule for every email from this sender.
    senderLabel_ = plainLabel(shownText(QT_TRANSLATE_NOOP("OptionsTexts", "From this sender:")),
                              choiceBlock_, "senderChoiceLabel");
    sender_.control()->setObjectName(QStringLiteral("senderChoiceSegments"));
    addRow(1, senderLabel_, sender_.control());
    senderAddress_ = plainLabel(QString(), choiceBlock_, "senderAddressLabel");
    QFont caption = font();
    caption.setPointSizeF(font().pointSizeF() * 0.85);
    senderAddress_->setFont(caption);
    useSecondaryColour(senderAddress_);
    senderAddress_->setContentsMargins(0, -6, 0, 0);
    grid->addWidget(senderAddress_, 2, 1, Qt::AlignLeft | Qt::AlignTop);

    languageModeLabel_ = plainLabel(QString(), choiceBlock_, "languageModeLabel");
    languageMode_.control()->setObjectName(QStringLiteral("languageModeSegments"));
    addRow(3, languageModeLabel_, languageMode_.control());

    picker_ = new Picker(choiceBlock_);
    picker_->setObjectName(QStringLiteral("languagePicker"));
    //: Options popup: accessibility name of the picker of the email's language.
    picker_->setAccessibleName(shownText(QT_TRANSLATE_NOOP("OptionsTexts", "Language")));
    //: Options popup: help of the picker of the email's language.
    picker_->setToolTip(shownText(
        QT_TRANSLATE_NOOP("OptionsTexts", "Wrong language? Pick the right one for this email.")));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    //: Options popup: first entry of the language picker; the detected language is used.
    picker_->addItem(shownText(QT_TRANSLATE_NOOP("OptionsTexts", "Detected automatically")),
                     QString());
    picker_->insertSeparator(1);
    for (const auto& code : model_->languageOptions()) {
        picker_->addItem(q(TranslationSettings::displayName(code)), q(code));
    }
    connect(picker_, &QComboBox::activated, this, [this, weak](int index) {
        auto model = weak.lock();
        if (!model || index < 0) return;
        model->setLanguage(picker_->itemData(index).toString().toStdString());
    });
    //: Options popup: label of the picker of the email's language.
    addRow(4, plainLabel(shownText(QT_TRANSLATE_NOOP("OptionsTexts", "Language:")), choiceBlock_),
           picker_);

    block->addLayout(grid);
    block->addWidget(divider(choiceBlock_));
    static_cast<QVBoxLayout*>(content->layout())->addWidget(choiceBlock_);
}

void TranslationOptionsView::buildFooter(QWidget* content, std::shared_ptr<Clock> clock) {
    auto* row = new QHBoxLayout();
    row->setSpacing(14);
    std::weak_ptr<TranslationOptionsModel> weak = model_;
    copy_ = new CopyDiagnosticsButton(
        [weak] {
            auto model = weak.lock();
            return model && model->copyDiagnostics();
        },
        [this] { setShowDetails(true); }, std::move(clock), content);
    copy_->setObjectName(QStringLiteral("copyDiagnosticsButton"));
    row->addWidget(copy_);

    //: Options popup: button that opens Tolvane's settings window.
    auto* settings = new QPushButton(
        shownText(QT_TRANSLATE_NOOP("OptionsTexts", "Tolvane Settings\u2026")), content);
    settings->setObjectName(QStringLiteral("settingsLinkButton"));
    settings->setFlat(true);
    settings->setAutoDefault(false);
    settings->setCursor(Qt::PointingHandCursor);
    settings->setStyleSheet(
        QStringLiteral("QPushButton { color: palette(link); border: none; padding: 2px; }"));
    connect(settings, &QPushButton::clicked, this, [this] {
        // The result of opening a link is not the popup's concern.
        if (workspace_) OptionsLinks::openSettings(*workspace_);
    });
    row->addWidget(settings);
    row->addStretch(1);

    // The note reserves the width of the wider of its two words, so the footer keeps its place.
    note_ = new SavedNote(
        {//: Options popup: saved note after a choice translated the email.
         shownText(QT_TRANSLATE_NOOP("OptionsTexts", "Translated")),
         //: Options popup: saved note after a choice was saved.
         shownText(QT_TRANSLATE_NOOP("OptionsTexts", "Saved"))},
        content);
    row->addWidget(note_, 0, Qt::AlignRight | Qt::AlignVCenter);

    static_cast<QVBoxLayout*>(content->layout())->addLayout(row);
}

void TranslationOptionsView::buildDetails() {
    details_ = new QWidget(this);
    details_->setObjectName(QStringLiteral("detailsPane"));
    details_->setAutoFillBackground(true);
    // The pane takes the content's room and never asks for more.
    details_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* column = new QVBoxLayout(details_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    //: Options popup, details pane: button back to the choices.
    auto* back = new QPushButton(shownText(QT_TRANSLATE_NOOP("OptionsTexts", "Back")), details_);
    back->setObjectName(QStringLiteral("detailsBackButton"));
    back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, [this] { setShowDetails(false); });
    header->addWidget(back);
    header->addStretch(1);
    //: Options popup, details pane: title over the email's technical details.
    auto* title = plainLabel(shownText(QT_TRANSLATE_NOOP("OptionsTexts", "Details")), details_,
                             "detailsTitle");
    title->setFont(headlineFont(font()));
    header->addWidget(title);
    header->addStretch(1);
    // Balances the back button so that the title stands near the middle.
    header->addSpacing(60);
    column->addLayout(header);

    auto* text = new QPlainTextEdit(details_);
    text->setObjectName(QStringLiteral("detailsText"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(10);
    text->setFont(mono);
    detailsText_ = text;
    column->addWidget(text, 1);
    details_->hide();
}

void TranslationOptionsView::keepLanguageRowRoom() {
    const std::initializer_list<QWidget*> row = {languageModeLabel_, languageMode_.control()};
    for (QWidget* cell : row) {
        QSizePolicy keep = cell->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        cell->setSizePolicy(keep);
    }
}

bool TranslationOptionsView::keepsLanguageRowRoom() const {
    return languageModeLabel_->sizePolicy().retainSizeWhenHidden();
}

void TranslationOptionsView::keepRoomOf(const TranslationOptionsView& shown) {
    headerTexts_->setMinimumHeight(
        std::max(headerTexts_->minimumHeight(), shown.headerTexts_->minimumHeight()));
    if (shown.keepsLanguageRowRoom()) keepLanguageRowRoom();
}

void TranslationOptionsView::setShowDetails(bool show) {
    if (show == showDetails_) return;
    showDetails_ = show;
    content_->setVisible(!show);
    details_->setVisible(show);
    if (show) details_->raise();
}

void TranslationOptionsView::runPrimaryAction() {
    auto action = primaryAction_;
    switch (action) {
        case PrimaryAction::download:
            // Only a translatable code makes a link (OptionsLinks); any other does nothing.
            if (auto code = model_->downloadLanguage(); code && workspace_) {
                OptionsLinks::openSettings(*workspace_, *code, model_->settings().baseLanguage);
            }
            break;
        case PrimaryAction::showOriginal:
        case PrimaryAction::translate:
            model_->toggleTranslation();
            break;
        case PrimaryAction::none:
            break;
    }
}

void TranslationOptionsView::refresh() {
    const auto& m = *model_;
    // Once shown, the texts keep the room they took, so a shorter sentence after a choice does
    // not pull the rows up under the pointer; a longer one takes more.
    if (headerTexts_->isVisible()) {
        headerTexts_->setMinimumHeight(
            std::max(headerTexts_->minimumHeight(), headerTexts_->height()));
    }
    why_->setVisible(m.asksWhyNotTranslated());
    headline_->setFullText(q(m.headline()));
    const auto detail = m.detailLine();
    detail_->setText(q(detail.value_or(std::string())));
    detail_->setVisible(detail.has_value());
    const auto settingsNote = m.settingsNote();
    settingsNote_->setText(q(settingsNote.value_or(std::string())));
    settingsNote_->setVisible(settingsNote.has_value());

    primaryAction_ = m.primaryAction();
    switch (primaryAction_) {
        case PrimaryAction::download:
            primary_->setText(
                //: Options popup: button; %@ is the language to download in Tolvane.
                q(OptionsTexts::format("Download %@ in Tolvane\u2026",
                                       {TranslationSettings::displayName(*m.downloadLanguage())})));
            //: Options popup: help of the button that downloads the email's language.
            primary_->setToolTip(shownText(
                QT_TRANSLATE_NOOP("OptionsTexts", "Download the language for translation, once")));
            break;
        case PrimaryAction::showOriginal:
            //: Options popup: button that shows the email as it arrived.
            primary_->setText(shownText(QT_TRANSLATE_NOOP("OptionsTexts", "Show Original")));
            //: Options popup: help of the Show Original button.
            primary_->setToolTip(shownText(QT_TRANSLATE_NOOP(
                "OptionsTexts", "Show this email as it arrived. You can switch back here.")));
            break;
        case PrimaryAction::translate:
            //: Options popup: button that translates this email.
            primary_->setText(shownText(QT_TRANSLATE_NOOP("OptionsTexts", "Translate This Email")));
            //: Options popup: help of the Translate This Email button.
            primary_->setToolTip(shownText(QT_TRANSLATE_NOOP(
                "OptionsTexts", "Translate this email whatever the automatic rules say")));
            break;
        case PrimaryAction::none:
            break;
    }
    primary_->setVisible(primaryAction_ != PrimaryAction::none);
    primary_->setDefault(primaryAction_ == PrimaryAction::translate);
    // "Translate This Email" is the prominent, filled button; the others are plain.
    primary_->setStyleSheet(primaryAction_ == PrimaryAction::translate
                                ? QStringLiteral("QPushButton { background: palette(highlight); "
                                                 "color: palette(highlighted-text); border: none; "
                                                 "border-radius: 4px; padding: 4px 10px; }")
                                : QString());

    choiceBlock_->setVisible(m.messageKey().has_value());
    std::weak_ptr<TranslationOptionsModel> weak = model_;
    // The view holds its model, so the getters always find it.
    TranslationOptionsModel* model = model_.get();
    choice_.update({[model] { return model->choice(); },
                    [weak](const Choice& value) {
                        if (auto model = weak.lock()) model->setChoice(value);
                    }});

    const bool hasSender = m.sender().has_value();
    senderLabel_->setVisible(hasSender);
    sender_.control()->setVisible(hasSender);
    senderAddress_->setVisible(hasSender);
    if (hasSender) {
        const QString address = q(*m.sender());
        senderAddress_->setText(
            QFontMetrics(senderAddress_->font())
                .elidedText(address, Qt::ElideMiddle,
                            std::max(160, sender_.control()->sizeHint().width())));
        //: Options popup: help for the sender choice; %@ is the sender's address.
        sender_.control()->setToolTip(q(OptionsTexts::format(
            "A rule for every email from %@. A choice for one email wins over it.",
            {*m.sender()})));
    }
    sender_.update({[model] { return model->senderChoice(); },
                    [weak](const Choice& value) {
                        if (auto model = weak.lock()) model->setSenderChoice(value);
                    }});

    const auto language = m.effectiveLanguage();
    // The label column is as wide as its widest label for any language this popup can name, so
    // the controls do not move sideways when the language changes.
    const QFontMetrics labelMetrics(languageModeLabel_->font());
    int labelColumn = 0;
    std::vector<std::string> nameable = m.languageOptions();
    if (language) nameable.push_back(*language);
    for (const auto& code : nameable) {
        labelColumn =
            std::max(labelColumn, labelMetrics.horizontalAdvance(q(OptionsTexts::format(
                                      "%@ emails:", {TranslationSettings::displayName(code)}))));
    }
    grid_->setColumnMinimumWidth(0, labelColumn);
    languageModeLabel_->setVisible(language.has_value());
    languageMode_.control()->setVisible(language.has_value());
    // The row takes room only once shown: a popup for a language with no way into the base opens
    // without an empty band, and a choice that hides the row later keeps its room, so the
    // picker below stays under the pointer.
    if (language) keepLanguageRowRoom();
    if (language) {
        const std::string name = TranslationSettings::displayName(*language);
        //: Options popup: label of the language choice; %@ is the email's language.
        languageModeLabel_->setText(q(OptionsTexts::format("%@ emails:", {name})));
        //: Options popup: accessible name of the language choice; %@ is the email's language.
        languageMode_.control()->setAccessibleName(q(OptionsTexts::format("%@ emails", {name})));
        //: Options popup: help for the language choice; %@ is the email's language.
        languageMode_.control()->setToolTip(q(OptionsTexts::format(
            "For every %@ email, as in Tolvane's Languages. A choice for this email or sender "
            "wins over it.",
            {name})));
    }
    languageMode_.update({[model] { return model->languageChoice(); },
                          [weak](const LanguageMode& value) {
                              if (auto model = weak.lock()) model->setLanguageChoice(value);
                          }},
                         m.languageChoiceKnown());

    // A language the picker does not list leaves it without a selected entry.
    picker_->setCurrentIndex(picker_->findData(q(m.language())));

    // The record behind the details changes when Mail decodes the message again.
    if (const QString details = q(m.detailsText()); detailsText_->toPlainText() != details)
        detailsText_->setPlainText(details);

    const auto& note = m.savedNote();
    note_->setNote(note ? std::optional<QString>(q(*note)) : std::nullopt,
                   m.lastSaveReachedStore() ? SavedNote::Kind::saved : SavedNote::Kind::failed);
}

}  // namespace tolvane
