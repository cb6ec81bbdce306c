#include "app/shell/localized.h"

#include <map>
#include <string>

namespace tolvane::Localized {

namespace {

const std::map<std::string, std::string>& english() {
    static const std::map<std::string, std::string> catalogue = {
        // Settings, background updates
        {"Tolvane couldn't change its login item. Try again, or change it in System Settings › "
         "General › Login Items.",
         "Tolvane couldn't change its login item. Try again, or change it in your desktop's "
         "startup applications settings."},
        {"Allow Tolvane in Login Items to finish turning this on.",
         "Allow Tolvane in your startup applications to finish turning this on."},
        {"Open Login Items", "Open Startup Applications"},
    };
    return catalogue;
}

}  // namespace

QString text(const char* key) {
    auto it = english().find(key);
    return QString::fromStdString(it == english().end() ? std::string(key) : it->second);
}

}  // namespace tolvane::Localized
