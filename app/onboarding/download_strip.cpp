/*
 * Turns the state held by LanguageDownloads into widgets: the constructor builds the fixed parts
 * once, and render() refreshes all that varies. It runs at construction, on the changed signal and
 * when setCodes() brings a different list, taking its decisions from DownloadStripModel. A click
 * on a button only calls retry(); the strip redraws when changed is emitted. Placement is a
 * separate step, because the rows depend on the width as well: render() and resizeEvent() both end
 * in placeButtons(), which uses shownButtons_ and placedWidth_.
 */
#include "app/onboarding/download_strip.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/onboarding/download_strip_model.h"
#include "app/onboarding/onboarding_flow.h"
#include "app/onboarding/onboarding_widgets.h"
#include "app/settings/language_downloads.h"
#include "app/setup/download_status_line.h"
#include "platform/appkit/symbol_image.h"

namespace tolvane {

using namespace OnboardingWidgets;

DownloadStrip::DownloadStrip(LanguageDownloads& downloads, std::vector<std::string> codes,
                             QWidget* parent)
    : QFrame(parent), downloads_(downloads), codes_(std::move(codes)) {
    setObjectName("downloadStrip");
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 10);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    column->addLayout(row);
    auto* bar = new QProgressBar(this);
    bar->setObjectName("downloadStripSpinner");
    // An equal minimum and maximum of 0 puts the bar in Qt's busy state, which shows activity
    // without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(16, 16);
    spinner_ = bar;
    check_ = symbol("checkmark.circle.fill", SymbolImage::green(), 16, "downloadStripCheck", this);
    status_ = new QLabel(this);
    status_->setObjectName("downloadStripStatus");
    status_->setTextFormat(Qt::PlainText);
    // Five languages make a long line: it wraps rather than lose the ones at its end.
    status_->setWordWrap(true);
    // Ignored drops the label's own width hint, so a long line can't force the strip wider; the
    // stretch of 1 below gives it the rest of the row.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(spinner_, 0, Qt::AlignTop);
    row->addWidget(check_, 0, Qt::AlignTop);
    row->addWidget(status_, 1);
    buttons_ = new QGridLayout;
    buttons_->setHorizontalSpacing(10);
    buttons_->setVerticalSpacing(6);
    buttons_->setAlignment(Qt::AlignLeft);
    column->addLayout(buttons_);
    problem_ = new QLabel(this);
    problem_->setObjectName("downloadStripProblem");
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problem_->hide();
    column->addWidget(problem_);
    connect(&downloads_, &LanguageDownloads::changed, this, &DownloadStrip::render);
    render();
}

void DownloadStrip::setCodes(std::vector<std::string> codes) {
    // An unchanged list keeps the present buttons instead of replacing them.
    if (codes == codes_) return;
    codes_ = std::move(codes);
    render();
}

void DownloadStrip::render() {
    const bool busy = DownloadStripModel::showsSpinner(codes_, downloads_.statuses());
    spinner_->setVisible(busy);
    // The spinner wins over the check, and both stay hidden when, say, one code is ready and
    // another is not downloaded.
    check_->setVisible(!busy && DownloadStripModel::showsReady(codes_, downloads_.statuses()));
    const QString line = qt(downloadStatusLine(downloads_, codes_));
    status_->setText(line);
    status_->setProperty("fullText", line);
    QString problems;
    for (const auto& text : downloads_.endTexts(codes_)) {
        if (!problems.isEmpty()) problems += QLatin1Char('\n');
        problems += qt(text);
    }
    problem_->setText(problems);
    problem_->setVisible(!problems.isEmpty());
    // Rebuilt later than the click that may have caused this redraw, never from inside it.
    while (QLayoutItem* item = buttons_->takeAt(0)) delete item;
    // Deleting a layout item leaves its widget alive, so the old buttons go separately: hidden at
    // once, destroyed only when control is back in the event loop. One of them may still be
    // delivering its click.
    for (QPushButton* old : shownButtons_) {
        old->hide();
        old->deleteLater();
    }
    shownButtons_.clear();
    for (const auto& button :
         DownloadStripModel::buttons(codes_, downloads_.statuses(), downloads_.stalled())) {
        auto* push = new QPushButton(qt(button.title), this);
        push->setObjectName(qt("downloadStripButton-" + button.code));
        push->setAutoDefault(false);
        push->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The lambda outlives the vector being looped over, so it needs its own copy of the code.
        // Both the Retry and the Download button end in the same retry() call.
        const std::string code = button.code;
        connect(push, &QPushButton::clicked, this,
                [this, code] { downloads_.retry(code, onboardingDownloadOrigin); });
        shownButtons_.push_back(push);
    }
    // Forgets the last placement; otherwise an unchanged width would make placeButtons() return
    // early and leave the new buttons out of the grid.
    placedWidth_ = -1;
    placeButtons();
}

void DownloadStrip::placeButtons() {
    const QMargins margins = layout()->contentsMargins();
    const int available = width() - margins.left() - margins.right();
    // A resize that changes only the height needs no new rows.
    if (available == placedWidth_) return;
    placedWidth_ = available;
    while (QLayoutItem* item = buttons_->takeAt(0)) delete item;
    // Each button keeps its whole title: one that would pass the edge starts the next row.
    int row = 0;
    int column = 0;
    int used = 0;
    for (QPushButton* push : shownButtons_) {
        const int needed = push->sizeHint().width();
        // With 300 available, spacing 10 and buttons of 140, 140 and 100, the second fits (140 +
        // 10 + 140 = 290) and the third would reach 400, so it starts a new row. The column test
        // keeps a button wider than the strip in the row it begins, without an empty row before
        // it.
        if (column > 0 && used + buttons_->horizontalSpacing() + needed > available) {
            ++row;
            column = 0;
            used = 0;
        }
        used += (column > 0 ? buttons_->horizontalSpacing() : 0) + needed;
        buttons_->addWidget(push, row, column++, Qt::AlignLeft);
        push->show();
    }
}

void DownloadStrip::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeButtons();
}

}  // namespace tolvane
