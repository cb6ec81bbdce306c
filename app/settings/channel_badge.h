#pragma once

#include <QLabel>

#include "app/settings/settings_tab_model.h"

namespace tolvane {

// The toolbar badge that names a pre-release distribution channel; hidden for the store and for
// direct downloads. Its tooltip is the build's summary line.
class ChannelBadge : public QLabel {
    Q_OBJECT

  public:
    ChannelBadge(AppInfo::Channel channel, const std::string& summaryLine,
                 QWidget* parent = nullptr);
};

}  // namespace tolvane
