/*
 * Builds the list of enabled input sources by joining the user's settings with the XKB registry.
 * The registry is loaded first, then the settings readers are tried in an order set by the
 * desktop, and the first one that answers supplies the whole list. Each configured source becomes
 * one entry, in the same order and with duplicates kept.
 */
#include "platform/inputsources/input_sources.h"

#include <cstdlib>
#include <functional>

#include "platform/inputsources/keyboard_configuration.h"
#include "platform/inputsources/xkb_registry.h"

namespace tolvane::InputSources {

namespace {

using Sources = std::optional<std::vector<ConfiguredSource>>;

// A desktop given in the configuration wins over the environment, even when empty. The substring
// search also matches a list such as "X:KDE".
bool isKde(const Configuration& configuration) {
    std::string desktop;
    if (configuration.desktop) {
        desktop = *configuration.desktop;
    } else if (const char* value = std::getenv("XDG_CURRENT_DESKTOP")) {
        desktop = value;
    }
    return desktop.find("KDE") != std::string::npos;
}

Sources configuredSources(const Configuration& configuration) {
    std::function<Sources()> gnome = [&]() -> Sources {
        if (!configuration.readGSettings) return std::nullopt;
        return KeyboardConfiguration::gnomeSources();
    };
    std::function<Sources()> kde = [&]() -> Sources {
        auto path = configuration.kxkbrc.value_or(KeyboardConfiguration::defaultKxkbrcPath());
        if (path.empty()) return std::nullopt;
        return KeyboardConfiguration::kdeSources(path);
    };
    const bool kdeFirst = isKde(configuration);
    // Only nullopt moves on to the next reader; an empty list counts as an answer and ends the
    // search.
    for (const auto& reader : kdeFirst ? std::vector{kde, gnome} : std::vector{gnome, kde}) {
        if (auto sources = reader()) return sources;
    }
    return KeyboardConfiguration::systemSources(configuration.systemKeyboard);
}

}  // namespace

std::vector<InputSource> enabled(const Configuration& configuration) {
    auto registry = XkbRegistry::load(configuration.registry);
    // Without a registry the result is empty, input methods included, and the settings are not
    // consulted.
    if (!registry) return {};
    auto sources = configuredSources(configuration);
    if (!sources) return {};
    std::vector<InputSource> result;
    for (const auto& source : *sources) {
        InputSource input;
        if (source.kind == ConfiguredSource::Kind::inputMethod) {
            // For an input method, layout holds the name within the engine: "ibus" and "anthy"
            // give "ibus:anthy".
            input.identifier = source.engine + ":" + source.layout;
            input.category = InputSource::Category::inputMethod;
        } else {
            input.identifier =
                source.variant.empty() ? source.layout : source.layout + "+" + source.variant;
            input.languages = registry->languages(source.layout, source.variant);
        }
        result.push_back(std::move(input));
    }
    return result;
}

}  // namespace tolvane::InputSources
