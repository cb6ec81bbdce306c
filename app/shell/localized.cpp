#include "app/shell/localized.h"

#include "shared/text_catalogue.h"

namespace tolvane::Localized {

const TextCatalogue& catalogue() {
    static const TextCatalogue table({
        // Settings, background updates
        {"Tolvane couldn't change its login item. Try again, or change it in System Settings › "
         "General › Login Items.",
         "Tolvane couldn't change its login item. Try again, or change it in your desktop's "
         "startup applications settings."},
        {"Allow Tolvane in Login Items to finish turning this on.",
         "Allow Tolvane in your startup applications to finish turning this on."},
        {"Open Login Items", "Open Startup Applications"},
    });
    return table;
}

QString text(const char* key) {
    return QString::fromStdString(catalogue().localized(key));
}

}  // namespace tolvane::Localized
