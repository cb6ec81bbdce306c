/*
 * Builds the tiles and the problem card once, then refreshes them in place by changing texts,
 * symbols and visibility. A refresh takes one snapshot of the store's values and one reading of
 * its clock, and derives the tiles and the current problem from that pair, so they describe the
 * same moment. The store's signals start a refresh, and so does a timer that re-arms itself. The
 * problem found is kept between refreshes: the fix button hands it to the callback, and the next
 * refresh compares keys with it before reporting.
 */
#include "app/settings/home_header_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings/home_header_model.h"
#include "app/settings/settings_style.h"
#include "platform/appkit/symbol_image.h"
#include "platform/foundation/main_queue.h"

namespace tolvane {

namespace {

QLabel* symbolLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(24, 24);
    return label;
}

// The name is also kept as a property, because the pixmap alone doesn't tell which symbol it
// shows. The label's pixel ratio is passed along so that the symbol is drawn for the screen's
// density.
void showSymbol(QLabel* label, const std::string& name, Tint tint) {
    label->setPixmap(
        SymbolImage::pixmap(name, 22, SettingsStyle::color(tint), label->devicePixelRatioF()));
    label->setProperty("symbol", QString::fromStdString(name));
}

}  // namespace

// The store and the reports are held by reference and must outlive the view. Every widget has to
// exist before the first rebuild(), which writes to them without null checks.
HomeHeaderView::HomeHeaderView(TranslationSettingsStore& store, ProblemReports& reports,
                               std::function<void(HomeProblem)> onFix, QWidget* parent)
    : QWidget(parent),
      store_(store),
      reports_(reports),
      onFix_(std::move(onFix)),
      clock_(store.clock()) {
    setObjectName("homeHeader");
    setMaximumWidth(744);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 0);
    layout->setSpacing(12);

    auto* tiles = new QWidget(this);
    tiles->setObjectName("statusTiles");
    SettingsStyle::makeCard(tiles);
    auto* row = new QHBoxLayout(tiles);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    // The order must match the models array in rebuild(), which pairs tiles and models by index.
    const char* names[] = {"mailTile", "languagesTile", "monthTile"};
    for (int i = 0; i < 3; ++i) {
        auto* tile = new QWidget(tiles);
        tile->setObjectName(names[i]);
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        tiles_[i].symbol = symbolLabel(tile);
        tiles_[i].symbol->setObjectName(QString(names[i]) + "Symbol");
        tiles_[i].value = new QLabel(tile);
        tiles_[i].value->setObjectName(QString(names[i]) + "Value");
        // Without this, QLabel guesses the format and could render text that looks like markup.
        tiles_[i].value->setTextFormat(Qt::PlainText);
        QFont big = tiles_[i].value->font();
        big.setPointSizeF(big.pointSizeF() * 1.35);
        big.setWeight(QFont::DemiBold);
        tiles_[i].value->setFont(big);
        tiles_[i].caption = SettingsStyle::caption({}, tile);
        tiles_[i].caption->setObjectName(QString(names[i]) + "Caption");
        column->addWidget(tiles_[i].symbol);
        column->addWidget(tiles_[i].value);
        column->addWidget(tiles_[i].caption);
        // Takes up spare height, so the contents stay at the top when a neighbouring tile is
        // taller.
        column->addStretch(1);
        row->addWidget(tile, 1);
    }
    layout->addWidget(tiles);

    card_ = new QWidget(this);
    card_->setObjectName("fixItCard");
    SettingsStyle::makeCard(card_);
    auto* cardRow = new QHBoxLayout(card_);
    cardRow->setContentsMargins(16, 16, 16, 16);
    cardRow->setSpacing(12);
    auto* warning = symbolLabel(card_);
    warning->setObjectName("fixItSymbol");
    showSymbol(warning, "exclamationmark.triangle.fill", Tint::orange);
    cardRow->addWidget(warning, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    cardTitle_ = new QLabel(card_);
    cardTitle_->setObjectName("fixItTitle");
    cardTitle_->setTextFormat(Qt::PlainText);
    QFont headline = cardTitle_->font();
    headline.setWeight(QFont::DemiBold);
    cardTitle_->setFont(headline);
    cardTitle_->setWordWrap(true);
    cardBody_ = new QLabel(card_);
    cardBody_->setObjectName("fixItBody");
    // The body can contain file paths and system error texts, which must appear literally.
    cardBody_->setTextFormat(Qt::PlainText);
    cardBody_->setWordWrap(true);
    cardBody_->setStyleSheet(QStringLiteral("color: %1;")
                                 .arg(SettingsStyle::rgba(SettingsStyle::color(Tint::secondary))));
    texts->addWidget(cardTitle_);
    texts->addWidget(cardBody_);
    cardRow->addLayout(texts, 1);
    cardRow->addSpacing(8);
    cardButton_ = new QPushButton(card_);
    cardButton_->setObjectName("fixItButton");
    cardButton_->setDefault(true);
    // The problem is read at the time of the click, so one connection serves whichever problem is
    // showing. The callback gets its own copy, which stays intact if its work leads to a rebuild
    // that replaces problem_.
    connect(cardButton_, &QPushButton::clicked, this, [this] {
        if (problem_ && onFix_) onFix_(*problem_);
    });
    cardRow->addWidget(cardButton_, 0, Qt::AlignTop);
    cardProgress_ = new QWidget(card_);
    cardProgress_->setObjectName("fixItProgress");
    auto* progressRow = new QHBoxLayout(cardProgress_);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(6);
    auto* spinner = new QProgressBar(cardProgress_);
    // An empty range makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setFixedWidth(40);
    spinner->setTextVisible(false);
    cardProgressText_ = new QLabel(cardProgress_);
    cardProgressText_->setObjectName("fixItProgressText");
    cardProgressText_->setTextFormat(Qt::PlainText);
    progressRow->addWidget(spinner);
    progressRow->addWidget(cardProgressText_);
    cardRow->addWidget(cardProgress_, 0, Qt::AlignTop);
    layout->addWidget(card_);

    connect(&store_, &TranslationSettingsStore::changed, this, &HomeHeaderView::rebuild);
    connect(&store_, &TranslationSettingsStore::didReload, this, &HomeHeaderView::rebuild);
    rebuild();
    scheduleTileRefresh();
}

// Cancelling the timer can't take back a refresh already waiting on the main queue, so the guard
// is ended as well.
HomeHeaderView::~HomeHeaderView() {
    liveness_.end();
    if (timer_) clock_->cancel(*timer_);
}

// Arms a single refresh, which arms the next one when it runs. Intervals therefore count from the
// actual run: a refresh handled at 62 s puts the next at 122 s. The deadline is monotonic, so
// setting the system time doesn't move it.
void HomeHeaderView::scheduleTileRefresh() {
    auto refresh = liveness_.guard([this] {
        // This timer has fired, so its id is dropped before a new one is stored.
        timer_.reset();
        scheduleTileRefresh();
        rebuild();
    });
    // The timer callback only queues the work, since widgets may be touched on the main thread
    // alone.
    timer_ = clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(tileRefreshInterval),
                              [refresh] { MainQueue::queue()->async(refresh); });
}

void HomeHeaderView::rebuild() {
    const Date now = clock_->now();
    const HomeValues values = HomeValues::of(store_);
    const StatusTileModel models[] = {mailTile(values, now), languagesTile(values),
                                      monthTile(values, now)};
    for (int i = 0; i < 3; ++i) {
        showSymbol(tiles_[i].symbol, models[i].symbol, models[i].color);
        tiles_[i].value->setText(QString::fromStdString(models[i].value));
        tiles_[i].caption->setText(QString::fromStdString(models[i].caption));
    }

    // Taken before problem_ is overwritten; empty when no card was showing.
    const auto previousKey = problem_ ? std::optional<std::string>(problem_->key()) : std::nullopt;
    problem_ = currentHomeProblem(values, now);
    card_->setVisible(problem_.has_value());
    // The hidden card keeps its old texts, which are replaced before it is shown with another
    // problem.
    if (!problem_) return;
    const FixItCardModel card = fixItCard(*problem_, store_.restartingMail(),
                                          store_.restartNeedsUser(), store_.downloadEnd());
    cardTitle_->setText(QString::fromStdString(card.title));
    cardBody_->setText(QString::fromStdString(card.body));
    cardButton_->setText(QString::fromStdString(card.button));
    // An empty text hides the button, both for problems without a fix here and while Mail
    // restarts.
    cardButton_->setVisible(!card.button.empty());
    cardProgressText_->setText(QString::fromStdString(card.progress));
    cardProgress_->setVisible(!card.progress.empty());
    // Keys leave out the payload: going from one missing language to another updates the card but
    // reports nothing. An empty previous key differs from every key, so a problem that returns
    // gets here again, and reports_ drops the repeat.
    if (previousKey != problem_->key()) {
        reports_.reportProblemShown(
            *problem_, "home",
            [this](const std::string& event, const PropertyValue::Dictionary& properties) {
                store_.track(event, properties);
            });
    }
}

}  // namespace tolvane
