#pragma once

#include <string>
#include <vector>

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
    std::string message;  // the package service's own reason where it gave one
    // The packages the request was for, so that a user can install them by hand.
    std::vector<std::string> packages = {};

    bool operator==(const LanguagePackError&) const = default;
};

}  // namespace tolvane
