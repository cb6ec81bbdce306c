#include "extension/presentation/banner_hints.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/foundation/stored_json.h"

namespace tolvane::BannerHints {

namespace {

// One read-modify-write at a time per process, so two messages translated at the same moment
// cannot both take the hint.
std::mutex& stateLock() {
    static std::mutex lock;
    return lock;
}

// The state is a handful of short texts; anything far larger is not ours.
constexpr size_t maxStoredBytes = 1 << 20;

std::optional<Data> encode(const State& state) {
    try {
        nlohmann::json object = nlohmann::json::object();
        if (state.optionsMessage) object["optionsMessage"] = *state.optionsMessage;
        object["languagePrompts"] = state.languagePrompts;
        const std::string text = object.dump();
        return Data(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // e.g. a text that is not UTF-8
    }
}

}  // namespace

namespace {

State decodeState(const std::optional<PropertyValue>& value) {
    const Data* stored = value ? value->get<Data>() : nullptr;
    if (!stored || stored->size() > maxStoredBytes) return {};
    const std::optional<nlohmann::json> parsed = StoredJSON::parse(
        std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()));
    if (!parsed || !parsed->is_object()) return {};
    State state;
    const auto prompts = parsed->find("languagePrompts");
    if (prompts == parsed->end() || !prompts->is_object()) return {};
    for (const auto& [key, value] : prompts->items()) {
        if (!value.is_string()) return {};
        state.languagePrompts.emplace(key, value.get<std::string>());
    }
    const auto message = parsed->find("optionsMessage");
    if (message != parsed->end() && !message->is_null()) {
        if (!message->is_string()) return {};
        state.optionsMessage = message->get<std::string>();
    }
    return state;
}

}  // namespace

State loadState(const UserDefaults& defaults) {
    return decodeState(defaults.object(stateKey));
}

bool shouldShowOptionsHint(const std::optional<PlanReason>& planReason, bool translated,
                           const std::string& messageKey, UserDefaults& defaults) {
    if (!planReason || planReason->kind != PlanReason::Kind::translate || !translated) return false;
    std::lock_guard guard(stateLock());
    // Taken under the suite's lock from the state stored at that moment, so a decode in another
    // process cannot take the hint for a message of its own at the same time.
    std::optional<std::string> holder;
    defaults.update(stateKey, [&](const std::optional<PropertyValue>& current) {
        State state = decodeState(current);
        holder = state.optionsMessage;
        if (state.optionsMessage) return std::optional<PropertyValue>();
        state.optionsMessage = messageKey;
        std::optional<Data> data = encode(state);
        if (!data) return std::optional<PropertyValue>();
        holder = messageKey;
        return std::optional<PropertyValue>(PropertyValue(std::move(*data)));
    });
    return holder == messageKey;
}

}  // namespace tolvane::BannerHints
