// Test programs start in GoogleTest's main, so this is where their process chooses the engine
// behind the translation service, as each program's main does: the Apertium engine, which tests
// that need another service replace with setShared() (platform/translation/testing's fake).
#include "platform/translation/apertium_translation_service.h"

namespace {

const bool installed = [] {
    tolvane::TranslationService::setShared(std::make_shared<tolvane::ApertiumTranslationService>());
    return true;
}();

}  // namespace
