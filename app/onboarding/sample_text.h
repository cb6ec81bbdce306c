#pragma once

#include <map>
#include <string>

namespace tolvane {

// The welcome card's ten short messages: one message, the same in every language (not the sample
// e-mail that is opened in the mail client).
struct SampleText {
    struct Email {
        std::string subject;
        std::string body;
        bool operator==(const Email&) const = default;
    };

    static const std::map<std::string, Email>& table();
    // The message in the language of `code` (normalised first); English for any other language.
    static const Email& email(const std::string& code);
};

}  // namespace tolvane
