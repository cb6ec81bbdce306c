/*
 * Decides from the stored JSON record whether the first-run setup has a date, treating a record
 * with a malformed field among those it checks as having none.
 */
#include "app/shell/onboarding_dates.h"

#include <nlohmann/json.hpp>

namespace tolvane {
namespace {

bool isStep(const std::string& raw) {
    return raw == "welcome" || raw == "languages" || raw == "mail" || raw == "proof" ||
           raw == "done";
}

}  // namespace

bool storedOnboardingHasBegun(const UserDefaults& defaults) {
    auto data = defaults.data("TolvaneOnboarding.State");
    if (!data) return false;
    // With exceptions off, bad JSON gives a discarded value, which is not an object and so fails
    // the next check.
    nlohmann::json state = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    if (!state.is_object()) return false;
    // The record decodes only whole: a step it knows and a list of requested languages.
    auto step = state.find("step");
    auto languages = state.find("requestedLanguages");
    if (step == state.end() || !step->is_string() || !isStep(step->get<std::string>()))
        return false;
    if (languages == state.end() || !languages->is_array()) return false;
    for (const auto& language : *languages)
        if (!language.is_string()) return false;
    bool hasDate = false;
    for (const char* key : {"startedAt", "completedAt"}) {
        auto date = state.find(key);
        // A missing or null date is skipped, but one of another type rejects the record even after
        // a good date: startedAt 5 with completedAt null gives true, with completedAt "x" false.
        if (date == state.end() || date->is_null()) continue;
        if (!date->is_number()) return false;
        hasDate = true;
    }
    return hasDate;
}

}  // namespace tolvane
