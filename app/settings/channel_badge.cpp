/*
 * Turns the channel and summary line into a small tinted pill label, or a hidden one; channelBadge
 * decides both visibility and wording, once, at construction.
 */
#include "app/settings/channel_badge.h"

#include "app/settings/settings_style.h"

namespace tolvane {

ChannelBadge::ChannelBadge(AppInfo::Channel channel, const std::string& summaryLine,
                           QWidget* parent)
    : QLabel(parent) {
    setObjectName("channelBadge");
    const ChannelBadgeModel model = channelBadge(channel, summaryLine);
    setVisible(model.shown);
    // A hidden badge gets no text, tooltip or style, so showing it later would give an empty
    // label.
    if (!model.shown) return;
    setText(QString::fromStdString(model.text));
    setToolTip(QString::fromStdString(model.help));
    QFont small = font();
    // Scales the inherited size, so a 10 pt font gives an 8 pt badge.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    small.setWeight(QFont::DemiBold);
    setFont(small);
    const QColor color = SettingsStyle::color(model.color);
    QColor fill = color;
    // The fill is the text colour at 15% opacity, so one model colour sets both.
    fill.setAlphaF(0.15);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; "
                                 "padding: 2px 6px; }")
                      .arg(SettingsStyle::rgba(color), SettingsStyle::rgba(fill)));
}

}  // namespace tolvane
