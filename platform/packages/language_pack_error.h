#pragma once

#include <string>

namespace tolvane {

// Why a language pack could not be prepared.
struct LanguagePackError {
    enum class Code {
        cancelled,       // the user chose "Cancel" at the download prompt, or the caller withdrew
        refused,         // the desktop's authorization was refused
        serviceMissing,  // no package service answers on the bus
        unavailable,     // the pair has no language pack, or the package service does not know it
        failed,          // the install could not start for another reason
    };

    Code code;
    std::string message;
};

}  // namespace tolvane
