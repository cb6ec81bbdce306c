// Runs one message through the decode pipeline, with the real MIME engine and language
// detection but a fake translation service, and writes the bytes the mail client would show to
// standard output. The MIME tree checker compares them with the message as it arrived.
//
// Usage: decode_with_fake_translation <message file>
// Every text sent for translation comes back as "[en] " followed by the text, so the checker can
// tell translated text from text that was left alone.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "extension/pipeline/mime_bridge.h"
#include "platform/foundation/process_end.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/testing/fake_translation_service.h"

namespace {

tolvane::TranslationSettings spanishToEnglish() {
    tolvane::TranslationSettings settings;
    settings.enabled = true;
    settings.baseLanguage = "en";
    settings.detectLanguages = {"en", "es", "fr", "de", "it", "pt", "no"};
    settings.translateLanguages = {"es"};
    return settings;
}

}  // namespace

static int runProgram(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: decode_with_fake_translation <message file>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    const std::string message((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());

    auto service = std::make_shared<tolvane::testing::FakeTranslationService>();
    service->setDefaultStatus(tolvane::LanguageAvailability::Status::installed);
    service->setTextFunction([](const std::string& text, const std::string&, const std::string&) {
        return "[en] " + text;
    });
    // The shipped engine's languages and routes, with translations that are easy to tell apart;
    // this program's process reaches no other service.
    service->setCatalogue(std::make_shared<tolvane::ApertiumTranslationService>());
    tolvane::TranslationService::setShared(service);
    tolvane::FastTextLanguageDetector detector;

    tolvane::MimeBridge::Options options;
    options.detectLanguage = true;
    options.settings = spanishToEnglish();
    options.timeout = 60.0;
    options.services.detector = &detector;
    options.services.clock = tolvane::Clock::makeReal();
    options.services.translationService = service;
    const tolvane::MimeProcessingResult result = tolvane::MimeBridge::process(message, options);
    const std::string& output = result.transport().reserialized;
    std::fwrite(output.data(), 1, output.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}
