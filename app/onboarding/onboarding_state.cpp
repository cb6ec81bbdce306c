/*
 * Converts the first-run progress to JSON and back, moves it forward and decides at start-up
 * whether the flow appears. Reading is strict: load passes the stored bytes to fromJSON, and
 * whatever that rejects becomes a default state, so one bad field discards the whole record.
 * advance changes the state in memory and then saves it; shouldShow applies it to a copy.
 */
#include "app/onboarding/onboarding_state.h"

#include <nlohmann/json.hpp>

namespace tolvane {

namespace {

// An absent key is no date; a key of another kind makes the whole record unreadable.
bool readDate(const nlohmann::json& object, const char* key, std::optional<Date>& date) {
    auto it = object.find(key);
    // An explicit null counts as absent too, and `date` is left as it was.
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_number()) return false;
    date = Date::fromTimeIntervalSinceReferenceDate(it->get<double>());
    return true;
}

}  // namespace

// These words are the stored form: renaming one makes records that hold the old word unreadable.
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

// Compares against rawValue, so both directions share one set of words. A new step must join this
// list as well, or fromJSON would refuse records saved at that step.
std::optional<OnboardingState::Step> OnboardingState::stepFromRawValue(const std::string& raw) {
    for (Step step : {Step::welcome, Step::languages, Step::mail, Step::proof, Step::done}) {
        if (raw == rawValue(step)) return step;
    }
    return std::nullopt;
}

std::optional<OnboardingState> OnboardingState::fromJSON(const std::string& json) {
    // With exceptions turned off, a parse error comes back as a discarded value.
    auto object = nlohmann::json::parse(json, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    auto step = object.find("step");
    if (step == object.end() || !step->is_string()) return std::nullopt;
    auto parsed = stepFromRawValue(step->get<std::string>());
    if (!parsed) return std::nullopt;
    auto languages = object.find("requestedLanguages");
    if (languages == object.end() || !languages->is_array()) return std::nullopt;
    OnboardingState state;
    state.step = *parsed;
    for (const auto& code : *languages) {
        if (!code.is_string()) return std::nullopt;
        state.requestedLanguages.push_back(code.get<std::string>());
    }
    if (!readDate(object, "startedAt", state.startedAt)) return std::nullopt;
    if (!readDate(object, "completedAt", state.completedAt)) return std::nullopt;
    return state;
}

std::string OnboardingState::toJSON() const {
    // Keys in the order they are declared, as the stored form has always been written.
    nlohmann::ordered_json object;
    object["step"] = rawValue(step);
    object["requestedLanguages"] = requestedLanguages;
    // An empty date is left out, which readDate takes as no date.
    if (startedAt) object["startedAt"] = startedAt->timeIntervalSinceReferenceDate();
    if (completedAt) object["completedAt"] = completedAt->timeIntervalSinceReferenceDate();
    // Writes one line without indentation; invalid UTF-8 in a code is replaced rather than making
    // dump throw.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

OnboardingState OnboardingState::load(const UserDefaults& defaults) {
    auto data = defaults.data(defaultsKey);
    if (!data) return {};
    return fromJSON(std::string(data->begin(), data->end())).value_or(OnboardingState{});
}

bool OnboardingState::save(UserDefaults& defaults) const {
    const std::string text = toJSON();
    return defaults.set(defaultsKey, PropertyValue(Data(text.begin(), text.end())));
}

void OnboardingState::advance(Step target, Date now, UserDefaults& defaults) {
    if (!startedAt) startedAt = now;
    // Relies on the order of the enum: at mail, a call with languages leaves the step at mail.
    if (step < target) step = target;
    if (target == Step::done && !completedAt) completedAt = now;
    save(defaults);
}

bool OnboardingState::shouldShow(const OnboardingState& state, const ExtensionStatus& status,
                                 const TranslationSettings& settings, UserDefaults& defaults,
                                 Date now) {
    if (state.completedAt) return false;
    // Before the first translation, either an extension not seen or a lack of active languages is
    // enough to show the flow.
    if (!status.firstTranslation &&
        (!status.wasSeen(std::nullopt, now) || settings.activeLanguages().empty())) {
        return true;
    }
    // An unfinished flow resumes even if the extension already works; without this check it would
    // be stored as done below.
    if (state.startedAt) return true;
    // Set up without onboarding: remembered as done, so the question is not asked again.
    OnboardingState done = state;
    // No start date exists here, so both dates become `now`.
    done.advance(Step::done, now, defaults);
    return false;
}

}  // namespace tolvane
