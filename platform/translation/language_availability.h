#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/translation/translation_session.h"

namespace tolvane {

class TranslationService;

// Whether a language pair can be translated on this computer.
class LanguageAvailability {
  public:
    // An open set: a later service may answer with a value that is none of the three named ones.
    // Such a value is kept as it came (compare with the named values, never switch exhaustively).
    enum class Status : int { installed = 0, supported = 1, unsupported = 2 };

    // The status as the translation outcome records it: "installed", "supported", "unsupported",
    // or "unknown" for any other value. (Log lines write `supported` as "notDownloaded":
    // TranslationAvailability::statusLabel.)
    static const char* name(Status status);

    // Asks `service`, which must be given. The strategy is accepted and passed on.
    LanguageAvailability(std::optional<TranslationSession::Strategy> preferredStrategy,
                         std::shared_ptr<TranslationService> service);

    // `source` and `target` are language identifiers ("es", "en-GB").
    Status status(const std::string& source, const std::string& target) const;

  private:
    std::optional<TranslationSession::Strategy> strategy_;
    std::shared_ptr<TranslationService> service_;
};

}  // namespace tolvane
