#include "app/onboarding/download_strip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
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
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(16, 16);
    spinner_ = bar;
    check_ = symbol("checkmark.circle.fill", SymbolImage::green(), 16, "downloadStripCheck", this);
    status_ = new QLabel(this);
    status_->setObjectName("downloadStripStatus");
    status_->setTextFormat(Qt::PlainText);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The line is cut to the label's real width, so again whenever that changes.
    status_->installEventFilter(this);
    row->addWidget(spinner_);
    row->addWidget(check_);
    row->addWidget(status_, 1);
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(10);
    row->addLayout(buttons_);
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
    if (codes == codes_) return;
    codes_ = std::move(codes);
    render();
}

void DownloadStrip::render() {
    const bool busy = DownloadStripModel::showsSpinner(codes_, downloads_.statuses());
    spinner_->setVisible(busy);
    check_->setVisible(!busy);
    line_ = qt(downloadStatusLine(downloads_, codes_));
    elide();
    status_->setToolTip(line_);
    status_->setProperty("fullText", line_);
    QString problems;
    for (const auto& text : downloads_.endTexts(codes_)) {
        if (!problems.isEmpty()) problems += QLatin1Char('\n');
        problems += qt(text);
    }
    problem_->setText(problems);
    problem_->setVisible(!problems.isEmpty());
    // Rebuilt later than the click that may have caused this redraw, never from inside it.
    while (QLayoutItem* item = buttons_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const auto& button :
         DownloadStripModel::buttons(codes_, downloads_.statuses(), downloads_.stalled())) {
        auto* push = new QPushButton(qt(button.title), this);
        push->setObjectName(qt("downloadStripButton-" + button.code));
        push->setAutoDefault(false);
        const std::string code = button.code;
        connect(push, &QPushButton::clicked, this,
                [this, code] { downloads_.retry(code, onboardingDownloadOrigin); });
        buttons_->addWidget(push);
    }
}

void DownloadStrip::elide() {
    // One line, cut at the end.
    status_->setText(status_->fontMetrics().elidedText(line_, Qt::ElideRight, status_->width()));
}

bool DownloadStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == status_ && event->type() == QEvent::Resize) elide();
    return QFrame::eventFilter(watched, event);
}

}  // namespace tolvane
