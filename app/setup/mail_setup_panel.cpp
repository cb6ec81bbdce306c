#include "app/setup/mail_setup_panel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>

#include "app/setup/mail_link.h"
#include "app/setup/setup_texts.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window_kinds.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/required.h"

namespace tolvane {

MailSetupPanel::MailSetupPanel(Application& application, Services services)
    : application_(application),
      services_(std::move(services)),
      clock_(required(services_.clock, "MailSetupPanel::Services::clock")) {
    // The user's close button ends the panel mode (closes from code hide the panel instead, so
    // they never arrive here).
    connect(&application_, &Application::windowWillClose, this, [this](QWidget* window) {
        if (window == panel_.data() && isShown_) teardown();
    });
    // The application coming to the front or leaving it shows or hides the panel at once.
    connect(&application_, &Application::didBecomeActive, this, [this] { refresh(); });
    connect(&application_, &Application::didResignActive, this, [this] { refresh(); });
}

MailSetupPanel::~MailSetupPanel() {
    liveness_.end();
    delete panel_.data();
}

QWidget* MailSetupPanel::makePanel() {
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    panel->setObjectName("mailSetupPanel");
    //: Title of the small setup panel shown beside Mail.
    panel->setWindowTitle(QString::fromStdString(SetupTexts::localized("Tolvane Setup")));
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    WindowKinds::markAsPanel(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = contentFactory_ ? contentFactory_(panel) : nullptr;
    if (!content) {
        // Without the onboarding screens (tests of the window alone) the panel still says what to
        // do.
        auto* label = new QLabel(
            //: The setup panel's instruction; "Mail → Settings → Extensions" is the mail
            //: client's menu path.
            QString::fromStdString(
                SetupTexts::localized("Turn on Tolvane in Mail → Settings → Extensions.")),
            panel);
        label->setWordWrap(true);
        label->setMargin(16);
        content = label;
    }
    layout->addWidget(content);
    panel->resize(static_cast<int>(contentWidth), static_cast<int>(contentHeight));
    // The panel takes the size its content asks for, also when the content changes, and cannot be
    // made smaller than its wrapped lines need.
    if (contentFactory_) {
        layout->setSizeConstraint(QLayout::SetFixedSize);
        panel->adjustSize();
    }
    panel->installEventFilter(this);
    return panel;
}

void MailSetupPanel::discardPanel() {
    if (!panel_) return;
    QWidget* old = panel_.data();
    panel_ = nullptr;  // its hiding and closing no longer count as the panel's
    old->removeEventFilter(this);
    old->hide();
    old->deleteLater();
}

void MailSetupPanel::show(QWidget* mainWindow) {
    if (mainWindow) mainWindow_ = mainWindow;
    application_.setActivationPolicy(ActivationPolicy::accessory);
    discardPanel();
    panel_ = makePanel();
    userMoved_ = false;
    isShown_ = true;
    const uint64_t generation = ++generation_;
    place();
    panel_->show();
    // Shown, the panel has its window frame: placed again when that changed its size.
    if (panel_->frameGeometry().size() != placedSize_) place();
    panel_->raise();
    if (mainWindow_ && mainWindow_->isVisible()) {
        mainWindowPosition_ = mainWindow_->pos();
        mainWindow_->hide();
    }
    scheduleRefresh(firstReplacement, generation);
    scheduleRefresh(secondReplacement, generation);
    scheduleFollow(generation);
}

void MailSetupPanel::scheduleRefresh(double seconds, uint64_t generation) {
    auto refreshIfCurrent = liveness_.guard([this, generation] {
        if (generation_ != generation) return;
        refresh();
    });
    MainQueue::queue()->after(seconds, refreshIfCurrent, clock_);
}

void MailSetupPanel::scheduleFollow(uint64_t generation) {
    auto follow = liveness_.guard([this, generation] {
        if (generation_ != generation || !isShown_) return;
        refresh();
        scheduleFollow(generation);
    });
    MainQueue::queue()->after(followInterval, follow, clock_);
}

std::optional<PanelRect> MailSetupPanel::visibleArea() const {
    if (services_.visibleArea) return services_.visibleArea();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().front();
    if (!screen) return std::nullopt;
    const QRect area = screen->availableGeometry();
    return PanelRect{double(area.x()), double(area.y()), double(area.width()),
                     double(area.height())};
}

void MailSetupPanel::place() {
    if (!panel_) return;
    std::vector<PanelRect> mailWindows;
    if (services_.mailWindow) {
        if (auto report = services_.mailWindow(); report && report->frame) {
            mailWindows.push_back(*report->frame);
        }
    }
    const QSize size = panel_->frameGeometry().size();
    placedSize_ = size;
    moveTo(PanelPlacement::origin(size.width(), size.height(), visibleArea(), mailWindows));
}

void MailSetupPanel::moveTo(PanelOrigin origin) {
    origin = {std::round(origin.x), std::round(origin.y)};
    placing_ = true;
    placedAt_ = origin;
    panel_->move(static_cast<int>(origin.x), static_cast<int>(origin.y));
    placing_ = false;
}

void MailSetupPanel::refresh() {
    if (!isShown_ || !panel_) return;
    std::optional<MailWindowReport> report;
    if (services_.mailWindow) report = services_.mailWindow();
    const bool mailInFront = report && report->frontmost;
    if (mailInFront || application_.isActive()) {
        if (!userMoved_) place();
        panel_->show();
        panel_->raise();
    } else if (panel_->isVisible()) {
        panel_->hide();
    }
}

void MailSetupPanel::close() {
    if (!panel_) return;
    // Hidden, not closed: the close button's handling must not run as well.
    panel_->hide();
    teardown();
}

void MailSetupPanel::teardown() {
    isShown_ = false;
    ++generation_;  // pending refreshes of this showing do nothing
    application_.setActivationPolicy(ActivationPolicy::regular);
    application_.activate(true);
    QWidget* window = mainWindow_.data();
    if (!window) {
        for (QWidget* candidate : application_.windows()) {
            if (!WindowKinds::isPanel(candidate) && WindowKinds::canBecomeMain(candidate)) {
                window = candidate;
                break;
            }
        }
    }
    if (!window) {
        // Never leave the application without any window: the window group opens its window.
        application_.reopen();
        return;
    }
    // Shown again, a window is placed anew by the window manager (one put it at the bottom
    // right, over the mail client): it comes back where it was.
    if (window == mainWindow_.data() && mainWindowPosition_) window->move(*mainWindowPosition_);
    window->show();
    window->raise();
    window->activateWindow();
}

bool MailSetupPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_.data() && event->type() == QEvent::Move && !placing_) {
        // Window systems may deliver the panel's own moves later; only a move to somewhere else
        // than where it was put is the user's.
        const QPoint at = panel_->pos();
        if (!placedAt_ || at.x() != static_cast<int>(placedAt_->x) ||
            at.y() != static_cast<int>(placedAt_->y)) {
            userMoved_ = true;
        }
    }
    return QObject::eventFilter(watched, event);
}

std::function<std::optional<MailWindowReport>()> MailSetupPanel::reportOf(
    std::shared_ptr<MailLink::MailClient> client) {
    return [client]() -> std::optional<MailWindowReport> {
        if (!client) return std::nullopt;
        auto info = client->info();
        if (!info) return std::nullopt;
        MailWindowReport report;
        report.frontmost = info->frontmost;
        if (info->frame) {
            report.frame =
                PanelRect{info->frame->x, info->frame->y, info->frame->width, info->frame->height};
        }
        return report;
    };
}

}  // namespace tolvane
