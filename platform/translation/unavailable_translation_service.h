#pragma once

#include "platform/translation/translation_service.h"

namespace tolvane {

// The service of a process whose entry point installed no engine: it knows no language, every
// pair is `unsupported`, and a session cannot be made (a TranslationSession then answers each
// batch with the error that the service is not available).
class UnavailableTranslationService final : public TranslationService {
  public:
    LanguageAvailability::Status status(const std::string&, const std::string&,
                                        std::optional<Strategy>) override {
        return LanguageAvailability::Status::unsupported;
    }
    std::unique_ptr<TranslationServiceSession> makeSession(const std::string&, const std::string&,
                                                           std::optional<Strategy>) override {
        return nullptr;
    }
    std::vector<TranslationLeg> route(const std::string&, const std::string&) const override {
        return {};
    }
    std::vector<std::string> sourcesReaching(const std::string&) const override { return {}; }
    std::vector<std::string> languages() const override { return {}; }
    std::vector<std::string> baseLanguages() const override { return {}; }
    bool isLanguagePack(const std::string&) const override { return false; }
};

}  // namespace tolvane
