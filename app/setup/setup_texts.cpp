#include "app/setup/setup_texts.h"

#include <map>

#include "shared/text_catalogue.h"

namespace tolvane::SetupTexts {
namespace {

const std::map<std::string, std::string>& english() {
    static const std::map<std::string, std::string> catalogue = {
        // The system's own name and version, as its os-release file gives them.
        {"macOS %lld", "%@"},
        {"Apple can't translate %@ into %@", "Apertium can't translate %@ into %@"},
    };
    return catalogue;
}

}  // namespace

std::string localized(const std::string& key) {
    auto it = english().find(key);
    return it == english().end() ? key : it->second;
}

std::string format(const std::string& key, const std::vector<std::string>& values) {
    return TextCatalogue::fill(localized(key), values);
}

}  // namespace tolvane::SetupTexts
