#include "app/settings/glass_tab_switch.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/settings/settings_style.h"

namespace tolvane {

GlassTabSwitch::GlassTabSwitch(std::vector<Tab> tabs, int selection, QWidget* parent)
    : QWidget(parent), tabs_(std::move(tabs)), selection_(selection) {
    setObjectName("glassTabSwitch");
    setAttribute(Qt::WA_StyledBackground, true);
    QColor bar = SettingsStyle::color(Tint::secondary);
    bar.setAlphaF(0.14);
    setStyleSheet(QStringLiteral("#glassTabSwitch { background: %1; border-radius: 17px; }")
                      .arg(SettingsStyle::rgba(bar)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const auto& tab : tabs_) {
        auto* button = new QPushButton(tab.title, this);
        button->setObjectName(tab.objectName);
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
        const int value = tab.value;
        connect(button, &QPushButton::clicked, this, [this, value] {
            const bool changed = value != selection_;
            setSelection(value);
            if (changed) emit selectionChanged(value);
        });
        row->addWidget(button);
        buttons_.push_back(button);
    }
    restyle();
}

void GlassTabSwitch::setSelection(int value) {
    selection_ = value;
    restyle();
}

QPushButton* GlassTabSwitch::button(int value) const {
    for (size_t i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i].value == value) return buttons_[i];
    }
    return nullptr;
}

void GlassTabSwitch::restyle() {
    const QColor accent = SettingsStyle::color(Tint::accent);
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const bool selected = tabs_[i].value == selection_;
        QPushButton* button = buttons_[i];
        button->setCheckable(true);
        button->setChecked(selected);
        QFont font = button->font();
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        button->setFont(font);
        button->setStyleSheet(
            selected ? QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                      "border-radius: 14px; padding: 7px 18px; }")
                           .arg(SettingsStyle::rgba(accent))
                     : QStringLiteral("QPushButton { background: transparent; border: none; "
                                      "border-radius: 14px; padding: 7px 18px; }"));
    }
}

}  // namespace tolvane
