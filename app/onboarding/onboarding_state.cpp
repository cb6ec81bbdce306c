#include "app/onboarding/onboarding_state.h"

#include <nlohmann/json.hpp>

namespace tolvane {

namespace {

std::optional<Date> readDate(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return Date::fromTimeIntervalSinceReferenceDate(it->get<double>());
}

}  // namespace

const char* OnboardingState::rawValue(Step step) {
    switch (step) {
        case Step::welcome:
            return "welcome";
        case Step::languages:
            return "languages";
        case Step::mail:
            return "mail";
        case Step::proof:
            return "proof";
        case Step::done:
            return "done";
    }
    return "welcome";
}

std::optional<OnboardingState::Step> OnboardingState::stepFromRawValue(const std::string& raw) {
    for (Step step : {Step::welcome, Step::languages, Step::mail, Step::proof, Step::done}) {
        if (raw == rawValue(step)) return step;
    }
    return std::nullopt;
}

OnboardingState OnboardingState::load(const UserDefaults& defaults) {
    auto data = defaults.data(defaultsKey);
    if (!data) return {};
    auto object = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) return {};
    OnboardingState state;
    auto step = object.find("step");
    if (step == object.end() || !step->is_string()) return {};
    auto parsed = stepFromRawValue(step->get<std::string>());
    if (!parsed) return {};
    state.step = *parsed;
    if (auto languages = object.find("requestedLanguages");
        languages != object.end() && languages->is_array()) {
        for (const auto& code : *languages) {
            if (code.is_string()) state.requestedLanguages.push_back(code.get<std::string>());
        }
    }
    state.startedAt = readDate(object, "startedAt");
    state.completedAt = readDate(object, "completedAt");
    return state;
}

bool OnboardingState::save(UserDefaults& defaults) const {
    nlohmann::json object = {{"step", rawValue(step)}, {"requestedLanguages", requestedLanguages}};
    if (startedAt) object["startedAt"] = startedAt->timeIntervalSinceReferenceDate();
    if (completedAt) object["completedAt"] = completedAt->timeIntervalSinceReferenceDate();
    const std::string text = object.dump();
    return defaults.set(defaultsKey, PropertyValue(Data(text.begin(), text.end())));
}

bool OnboardingState::shouldShow(const OnboardingState& state) {
    return state.step != Step::done && !state.completedAt;
}

}  // namespace tolvane
