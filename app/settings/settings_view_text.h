#pragma once

#include <QString>
#include <string>

#include "app/settings/settings_texts.h"

namespace tolvane {

// A text of the settings catalogue, as the window's widgets take it.
inline QString settingsText(const std::string& key) {
    return QString::fromStdString(SettingsTexts::localized(key));
}

}  // namespace tolvane
