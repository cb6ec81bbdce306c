#include "app/setup/download_status_line.h"

#include <QCoreApplication>

#include "app/setup/setup_texts.h"
#include "shared/translation_settings.h"

namespace tolvane {

namespace {

std::string statusPart(const std::string& name, std::optional<LanguageDownloads::Status> status) {
    using Status = LanguageDownloads::Status;
    auto text = [&](const char* key) { return SetupTexts::format(key, {name}); };
    if (!status) return name + "\u2026";
    switch (*status) {
        case Status::notDownloaded:
            //: A language's line in the download status; %@ is the language's name, and its
            //: language pack is not on the computer.
            return text(QT_TRANSLATE_NOOP("SetupTexts", "%@ not downloaded"));
        case Status::requested:
            //: A language's line in the download status; %@ is the language's name, and its
            //: download waits for the user to confirm it.
            return text(QT_TRANSLATE_NOOP("SetupTexts", "%@ waiting for you"));
        case Status::downloading:
            //: A language's line in the download status; %@ is the language's name, and its
            //: language pack is downloading.
            return text(QT_TRANSLATE_NOOP("SetupTexts", "%@ downloading"));
        case Status::ready:
            //: A language's line in the download status; %@ is the language's name, and its
            //: language pack is downloaded.
            return text(QT_TRANSLATE_NOOP("SetupTexts", "%@ ready"));
        case Status::unsupported:
            //: A language's line in the download status; %@ is the language's name, and no language
            //: pack exists for it.
            return text(QT_TRANSLATE_NOOP("SetupTexts", "%@ unavailable"));
        case Status::checking:
            break;
    }
    return name + "\u2026";
}

}  // namespace

std::string downloadStatusLine(const LanguageDownloads& downloads,
                               const std::vector<std::string>& codes) {
    std::string line;
    for (const auto& code : codes) {
        if (!line.empty()) line += " \u00b7 ";
        line += statusPart(TranslationSettings::displayName(code), downloads.status(code));
    }
    return line;
}

}  // namespace tolvane
