/*
 * Draws a row of tab buttons over a single highlight that slides to the chosen one. Clicks and
 * setSelection both go through select, which either starts the slide or places the highlight
 * directly. Two values track the state: selection_ changes at once, while styled_ names the tab
 * drawn as selected and may lag during a slide. placeHighlight is the one place that positions the
 * highlight, called on animation ticks, on button moves and resizes, and after direct changes, and
 * it brings styled_ back in line.
 */
#include "app/settings/glass_tab_switch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVariantAnimation>
#include <cmath>

#include "app/settings/settings_style.h"
#include "platform/appkit/motion.h"

namespace tolvane {

namespace {

// Rounds to the nearest pixel and does not clamp: from 10 to 110, 0.5 gives 60 and 1.05 gives 115,
// so a spring position above 1 carries the highlight past its target.
int between(int from, int to, double fraction) {
    return static_cast<int>(std::lround(from + (to - from) * fraction));
}

}  // namespace

GlassTabSwitch::GlassTabSwitch(std::vector<Tab> tabs, int selection, QWidget* parent)
    : QWidget(parent), tabs_(std::move(tabs)), selection_(selection), styled_(selection) {
    setObjectName("glassTabSwitch");
    // A QWidget subclass paints its style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    QColor bar = SettingsStyle::color(Tint::secondary);
    bar.setAlphaF(0.14);
    setStyleSheet(QStringLiteral("#glassTabSwitch { background: %1; border-radius: 17px; }")
                      .arg(SettingsStyle::rgba(bar)));

    // One highlight for the whole switch, behind the buttons, so it can travel between them.
    highlight_ = new QWidget(this);
    highlight_->setObjectName("glassTabHighlight");
    highlight_->setAttribute(Qt::WA_StyledBackground, true);
    highlight_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    highlight_->setStyleSheet(QStringLiteral("#glassTabHighlight { background: %1; "
                                             "border-radius: 14px; }")
                                  .arg(SettingsStyle::rgba(SettingsStyle::color(Tint::accent))));

    // The animation serves as a clock from 0 to 1, not as the motion curve; placeHighlight turns
    // its value into seconds for the spring. Its easing must stay linear for that to hold.
    slide_ = new QVariantAnimation(this);
    slide_->setStartValue(0.0);
    slide_->setEndValue(1.0);
    slide_->setDuration(static_cast<int>(
        std::ceil(1000 * Motion::springSettlingSeconds(springResponse, springDamping))));
    connect(slide_, &QVariantAnimation::valueChanged, this, [this] { placeHighlight(); });
    // The last valueChanged arrives while the animation still counts as running. This call comes
    // after it has stopped, so the highlight lands exactly on the button.
    connect(slide_, &QAbstractAnimation::finished, this, [this] { placeHighlight(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const auto& tab : tabs_) {
        auto* button = new QPushButton(tab.title, this);
        button->setObjectName(tab.objectName);
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
        button->setCheckable(true);
        // Installed after highlight_ and slide_ exist, because the filter leads to placeHighlight,
        // which uses both.
        button->installEventFilter(this);
        const int value = tab.value;
        connect(button, &QPushButton::clicked, this, [this, value] {
            // Compared before select overwrites selection_. The signal is emitted only here, so
            // setSelection changes the tab silently.
            const bool changed = value != selection_;
            select(value, /*animated=*/true);
            if (changed) emit selectionChanged(value);
        });
        row->addWidget(button);
        buttons_.push_back(button);
    }
    highlight_->lower();
    restyle();
    placeHighlight();
}

void GlassTabSwitch::setSelection(int value) {
    select(value, /*animated=*/false);
}

void GlassTabSwitch::select(int value, bool animated) {
    const bool moves = value != selection_;
    selection_ = value;
    // A slide needs a visible highlight to start from and a button to end at; a first selection
    // after none, or an unknown value, is applied directly.
    const bool slides =
        moves && animated && highlight_->isVisible() && button(value) && !Motion::reduced(this);
    if (!slides) styled_ = value;
    restyle();
    if (!moves) {
        // Pressing the selected tab again leaves a running slide alone.
        if (slide_->state() == QAbstractAnimation::Stopped) placeHighlight();
        return;
    }
    slide_->stop();
    if (slides) {
        // Starts from where the highlight is now, not from the previous tab, so a click during a
        // slide continues without a jump.
        slideFrom_ = highlight_->geometry();
        Motion::play(*slide_, this);
    } else {
        placeHighlight();
    }
}

QPushButton* GlassTabSwitch::button(int value) const {
    for (size_t i = 0; i < tabs_.size(); ++i) {
        // Relies on tabs_ and buttons_ having the same order and length; if a value occurs twice,
        // the first tab wins.
        if (tabs_[i].value == value) return buttons_[i];
    }
    return nullptr;
}

bool GlassTabSwitch::eventFilter(QObject* watched, QEvent* event) {
    // The target moves with the layout (the selected title turns semibold and wider).
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) placeHighlight();
    return QWidget::eventFilter(watched, event);
}

void GlassTabSwitch::placeHighlight() {
    const QPushButton* target = button(selection_);
    highlight_->setVisible(target != nullptr);
    if (!target) return;
    // Read again on each call, so a slide heads for the button's present position even if the
    // layout shifts midway.
    const QRect to = target->geometry();
    if (slide_->state() == QAbstractAnimation::Stopped) {
        highlight_->setGeometry(to);
        if (styled_ != selection_) {
            styled_ = selection_;
            restyle();
        }
        return;
    }
    // The slide's value is the share of the spring's settling time that has passed.
    const double seconds = slide_->currentValue().toDouble() * slide_->duration() / 1000.0;
    const double s = Motion::springPosition(seconds, springResponse, springDamping);
    highlight_->setGeometry(
        QRect(QPoint(between(slideFrom_.x(), to.x(), s), between(slideFrom_.y(), to.y(), s)),
              QSize(between(slideFrom_.width(), to.width(), s),
                    between(slideFrom_.height(), to.height(), s))));
    // The white, semibold title moves to the new tab once the highlight is mostly under it.
    if (s >= 0.5 && styled_ != selection_) {
        styled_ = selection_;
        restyle();
    }
}

void GlassTabSwitch::restyle() {
    for (size_t i = 0; i < tabs_.size(); ++i) {
        QPushButton* button = buttons_[i];
        // The checked state follows selection_ and also undoes the toggle a click makes on a
        // checkable button, so pressing the selected tab leaves it checked. Weight and colour
        // follow styled_: early in a slide from tab 0 to tab 1, button 1 is checked while button 0
        // is still white.
        button->setChecked(tabs_[i].value == selection_);
        const bool selected = tabs_[i].value == styled_;
        QFont font = button->font();
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        button->setFont(font);
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                           "border-radius: 14px; padding: 7px 18px; }")
                .arg(selected ? QStringLiteral("white") : QStringLiteral("palette(window-text)")));
    }
}

}  // namespace tolvane
