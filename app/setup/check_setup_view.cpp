#include "app/setup/check_setup_view.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/setup/setup_texts.h"
#include "platform/appkit/symbol_image.h"
#include "platform/foundation/required.h"

namespace tolvane {
namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Not named localized(): the catalogue tools would take it for a lookup of its argument and miss
// the marked key inside.
QString shownText(const char* key) {
    return qt(SetupTexts::localized(key));
}

QColor colorOf(CheckRow::State state) {
    switch (state) {
        case CheckRow::State::ok:
            return QColor(0x2e, 0xa0, 0x43);
        case CheckRow::State::warning:
            return QColor(0xe8, 0x8a, 0x00);
        case CheckRow::State::problem:
            return QColor(0xd9, 0x30, 0x25);
        case CheckRow::State::running:
        case CheckRow::State::info:
            return QColor(0x1a, 0x73, 0xe8);
    }
    return Qt::black;
}

// One of our symbols, tinted; the label names it in its "symbol" property.
QLabel* symbolLabel(const std::string& name, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setProperty("symbol", qt(name));
    label->setFixedSize(20, 20);
    label->setPixmap(
        SymbolImage::pixmap(name, 16, color, parent ? parent->devicePixelRatioF() : 1));
    return label;
}

}  // namespace

CheckSetupView::CheckSetupView(TranslationSettingsStore& store, OnFix onFix, Services services,
                               QWidget* parent)
    : QWidget(parent),
      store_(store),
      onFix_(std::move(onFix)),
      services_(std::move(services)),
      clock_(required(services_.clock, "CheckSetupView::Services::clock")) {
    const auto platform = CheckSetup::Environment::current();
    auto& environment = services_.environment;
    if (environment.systemName.empty()) environment.systemName = platform.systemName;
    if (!environment.inEmailBannerByDefault)
        environment.inEmailBannerByDefault = platform.inEmailBannerByDefault;
    if (!environment.displayName) environment.displayName = platform.displayName;
    if (!environment.hasSample) environment.hasSample = platform.hasSample;
    if (!environment.abbreviatedDate) environment.abbreviatedDate = platform.abbreviatedDate;
    if (!environment.lastUsedText) environment.lastUsedText = platform.lastUsedText;

    setObjectName("checkSetupView");
    //: Check Setup: the sheet's window title and heading.
    setWindowTitle(shownText(QT_TRANSLATE_NOOP("SetupTexts", "Check Setup")));
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    //: Check Setup: the sheet's window title and heading.
    auto* title = new QLabel(shownText(QT_TRANSLATE_NOOP("SetupTexts", "Check Setup")), this);
    title->setObjectName("checkSetupTitle");
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);

    rowsBox_ = new QWidget(this);
    rowsBox_->setObjectName("checkSetupRows");
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(14);
    column->addWidget(rowsBox_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    auto* help = new QHBoxLayout;
    help->setSpacing(6);
    help->addWidget(
        symbolLabel("questionmark.circle", palette().color(QPalette::PlaceholderText), this), 0,
        Qt::AlignTop);
    //: Check Setup: help under the tests; "Options" is the button on Tolvane's banner in Mail.
    auto* helpText = new QLabel(
        shownText(QT_TRANSLATE_NOOP(
            "SetupTexts",
            "An email wasn't translated? Click Options on its banner in Mail: it says why.")),
        this);
    helpText->setObjectName("checkSetupHelp");
    helpText->setWordWrap(true);
    help->addWidget(helpText, 1);
    column->addLayout(help);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    //: Check Setup: button that closes the sheet.
    auto* done = new QPushButton(shownText(QT_TRANSLATE_NOOP("SetupTexts", "Done")), this);
    done->setObjectName("checkSetupDone");
    done->setDefault(true);  // the Return key
    connect(done, &QPushButton::clicked, this, [this] { dismiss(); });
    buttons->addWidget(done);
    column->addLayout(buttons);

    connect(&store_, &TranslationSettingsStore::changed, this, [this] { redraw(); });
    redraw();
}

CheckSetupView::~CheckSetupView() {
    liveness_.end();
}

std::vector<std::string> CheckSetupView::problemCodes() const {
    return CheckSetup::problemCodes(HomeValues::of(store_), clock_->now());
}

std::optional<std::string> CheckSetupView::testLanguage() const {
    return CheckSetup::testLanguage(HomeValues::of(store_), services_.environment);
}

std::vector<CheckRow> CheckSetupView::rows() const {
    const auto state = test_ ? test_->state() : SetupTest::State::notRun;
    return CheckSetup::rows(HomeValues::of(store_), state, clock_->now(), services_.environment);
}

void CheckSetupView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;  // the window system showing it again is no new showing
    if (!test_ && services_.makeTest) {
        test_ = services_.makeTest();
        if (test_) {
            test_->setObserver([this](SetupTest::State state) {
                redraw();
                if (state == SetupTest::State::passed || state == SetupTest::State::failed)
                    bringToFront();
            });
        }
    }
    redraw();
    // The problems are counted once the language statuses are fresh.
    store_.refreshStatuses(liveness_.guard([this] {
        if (!services_.track) return;
        PropertyValue::Array problems;
        for (const auto& code : problemCodes()) problems.emplace_back(code);
        services_.track("check_setup_opened", {{"problems", PropertyValue(problems)}});
    }));
}

void CheckSetupView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    // A closed sheet keeps no test: reopening starts with one not yet run.
    test_.reset();
    redraw();
}

void CheckSetupView::redraw() {
    // Rows go later, not now: the click that changed the store may still be in a row's button.
    for (QWidget* old : rowsBox_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        rowsLayout_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    for (const CheckRow& row : rows()) {
        QWidget* widget = makeRow(row);
        rowsLayout_->addWidget(widget);
        widget->show();  // at once, so that the size below counts it
    }
    // Wrapped texts need the height they take at the sheet's fixed width; the window that holds
    // the sheet sizes itself by the minimum.
    layout()->activate();
    if (layout()->hasHeightForWidth()) {
        setMinimumHeight(layout()->totalHeightForWidth(CheckSetupView::width));
    }
    adjustSize();
    // The window grows by the minimum by itself; when rows go (the settings file stops reading),
    // it closes up to them, leaving no band where they were.
    if (QWidget* holder = window(); holder != this && holder->isVisible()) holder->adjustSize();
}

QWidget* CheckSetupView::makeRow(const CheckRow& row) {
    auto* widget = new QWidget(rowsBox_);
    widget->setObjectName(qt("checkRow-" + row.id));
    widget->setProperty("state", static_cast<int>(row.state));
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    QWidget* icon = nullptr;
    if (row.state == CheckRow::State::running) {
        auto* spinner = new QProgressBar(widget);
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(20, 8);
        icon = spinner;
    } else {
        icon = symbolLabel(symbolName(row.state), colorOf(row.state), widget);
    }
    icon->setObjectName("checkRowIcon");
    auto* iconColumn = new QWidget(widget);
    iconColumn->setFixedWidth(20);
    auto* iconLayout = new QVBoxLayout(iconColumn);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(icon, 0, Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(iconColumn, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(qt(row.title), widget);
    title->setObjectName("checkRowTitle");
    // Rows name languages and the system as they were read.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    texts->addWidget(title);
    if (row.detail) {
        auto* detail = new QLabel(qt(*row.detail), widget);
        detail->setObjectName("checkRowDetail");
        detail->setTextFormat(Qt::PlainText);
        detail->setWordWrap(true);
        QPalette palette = detail->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        detail->setPalette(palette);
        texts->addWidget(detail);
    }
    layout->addLayout(texts, 1);
    layout->addSpacing(8);
    if (row.fix) {
        auto* button = new QPushButton(qt(row.fix->label), widget);
        button->setObjectName("checkRowFix");
        button->setAutoDefault(false);
        const CheckRow::Fix fix = *row.fix;
        connect(button, &QPushButton::clicked, this, [this, fix] { runFix(fix); });
        layout->addWidget(button, 0, Qt::AlignTop);
    }
    return widget;
}

void CheckSetupView::runFix(const CheckRow::Fix& fix) {
    if (fix.testLanguage) {
        // The language as it was when the row was drawn.
        if (test_) test_->start(*fix.testLanguage);
        return;
    }
    if (!fix.problem) return;
    const HomeProblem problem = *fix.problem;
    const OnFix onFix = onFix_;  // the sheet may be gone once it was dismissed
    if (fix.dismissFirst) dismiss();
    if (onFix) onFix(problem);
}

void CheckSetupView::bringToFront() {
    // The test brought Mail to the front to show its sample; its outcome is read here.
    QWidget* sheet = window();
    if (!sheet->isVisible()) return;
    if (QWidget* owner = sheet->parentWidget()) owner->window()->raise();
    sheet->raise();
    sheet->activateWindow();
}

void CheckSetupView::dismiss() {
    if (auto* dialog = qobject_cast<QDialog*>(window())) {
        dialog->reject();
    } else {
        window()->close();
    }
}

}  // namespace tolvane
