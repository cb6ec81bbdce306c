/*
 * Builds the world a popup model needs in a test and catches what the model sends out. SetUp makes
 * the stores, the clock and the starting settings; services() then wires the model's callbacks to
 * these members, and model() wraps a message as a record and makes a model on it. A test acts on
 * the model, then checks the recorder vectors or reads the stores back. services() dereferences
 * optionals that SetUp fills, so it must not run earlier, and its callbacks hold `this`, so they
 * must not be called once the fixture is gone.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "extension/options/translation_options_model.h"
#include "extension/results/translation_cache.h"
#include "platform/appkit/testing/recording_workspace.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/temp_home.h"
#include "shared/translation_settings.h"
#include "shared/translation_storage.h"

namespace tolvane {

// A language's name as the popup shows it. One definition for every test of the folder: the
// batched build compiles several of them as one unit.
inline std::string name(const std::string& code) {
    return TranslationSettings::displayName(code);
}

// A popup over the real shared records in a temporary home (the shared settings suite, the two
// override files where the application reads them, the result cache's folder) and recorders for
// what leaves the popup (reloads, notifications, links, the clipboard).
class OptionsFixture : public ::testing::Test {
  protected:
    // The queue is drained first so that work left by an earlier test runs before this test's
    // recorders and stores are in use.
    void SetUp() override {
        MainQueue::drain();
        clock = std::make_shared<FakeClock>();
        emails.emplace(TranslationStorage::overridesURL());
        senders.emplace(TranslationStorage::senderRulesURL());
        cache = std::make_shared<TranslationCache>(TranslationStorage::cacheDirectory(), clock);
        workspace = std::make_shared<test_support::RecordingWorkspace>();
        defaults = TranslationSettings::sharedDefaults();
        // The starting point the tests count on: base English, Spanish translated automatically,
        // and German, French, Portuguese and Japanese on request. Italian, Catalan and Galician
        // are in no list here; tests use them for a language the user has not set.
        auto settings = TranslationSettings::defaultValue();
        settings.baseLanguage = "en";
        settings.detectLanguages = {"en", "es", "de", "fr", "pt", "ja"};
        settings.translateLanguages = {"es"};
        settings.onRequestLanguages = std::vector<std::string>{"de", "fr", "pt", "ja"};
        settings.neverLanguages = std::vector<std::string>{};
        // The callback swallows the change notice instead of adding it to `posted`, so a test that
        // expects one notification counts the popup's own.
        TranslationSettings::save(settings, *defaults, [](const std::string&) { return true; });
    }

    // Each call gives a new struct over the same stores and recorders. A test can therefore
    // replace one field before making a model, and two models in one test add to the same vectors.
    OptionsServices services() {
        OptionsServices s;
        s.defaults = defaults;
        s.postNotification = [this](const std::string& name) {
            posted.push_back(name);
            return true;
        };
        // Plain pointers into the fixture's optionals: they dangle if a test emplaces a store
        // again while a model still uses it.
        s.emails = &*emails;
        s.senders = &*senders;
        // Records the request and also carries it out, so a test can check both the signature
        // asked for and that the result is gone.
        s.removeCacheEntry = [this](const std::string& key, const std::string& signature) {
            removed.emplace_back(key, signature);
            cache->remove(key, signature);
        };
        // The same function that currentSignature() calls, so a removal by the popup and a lookup
        // by the test agree on the signature.
        s.cacheSignature = [](const TranslationSettings& settings,
                              const std::optional<TranslationOverride>& entry) {
            return TranslationCache::settingsSignature(settings, entry);
        };
        s.requestReload = [this](const std::string& reason) { reloads.push_back(reason); };
        // The answer is kept, not given. The test calls it when it likes, for example
        // checks[0].second(false) for "it>en", and can so play an answer that comes after the user
        // has chosen something else.
        s.checkInstalled = [this](const std::string& source, const std::string& target,
                                  std::function<void(bool)> answer) {
            checks.emplace_back(source + ">" + target, std::move(answer));
        };
        s.copyText = [this](const std::string& text) {
            // A refusal leaves `clipboard` as it was.
            if (!clipboardTakes) return false;
            clipboard = text;
            return true;
        };
        s.workspace = workspace;
        s.clock = clock;
        return s;
    }

    // Puts the message under the "message" key: {"key":"k1"} becomes {"message":{"key":"k1"}}.
    static std::string record(nlohmann::json message) {
        return nlohmann::json{{"message", std::move(message)}}.dump();
    }

    std::shared_ptr<TranslationOptionsModel> model(nlohmann::json message) {
        return TranslationOptionsModel::make(record(std::move(message)), services());
    }

    // Loads at each call, so it shows what the popup has saved by then; keep a copy to compare
    // before and after.
    TranslationSettings settings() { return TranslationSettings::load(*defaults); }

    // Stores a result for `key` under the signature the message's current choices give, as the
    // decode would, and says whether it is there.
    void storeResult(const std::string& cacheKey, const std::string& messageKey,
                     const std::optional<std::string>& sender) {
        TranslationCache::Entry entry;
        // Any plan would do, as hasResult() asks whether an entry exists and not what it holds.
        entry.plan = "translate:es";
        cache->store(entry, cacheKey, currentSignature(messageKey, sender));
    }
    bool hasResult(const std::string& cacheKey, const std::string& messageKey,
                   const std::optional<std::string>& sender) {
        // Memory is cleared first so that a result found comes from the cache's folder.
        cache->clearMemory();
        return cache->lookup(cacheKey, currentSignature(messageKey, sender)).has_value();
    }
    // The signature follows the settings and overrides at the moment of the call. A result stored
    // before a choice changes may not be found after it, so a test that expects the popup to drop
    // a result first sets the coming choice, stores, and then takes the choice back.
    std::string currentSignature(const std::string& messageKey,
                                 const std::optional<std::string>& sender) {
        return TranslationCache::settingsSignature(
            settings(), TranslationOverrides::resolve(messageKey, sender, *emails, *senders));
    }

    // Declared first, so it is destroyed last: the stores and the cache go while their folder
    // still exists.
    test_support::TemporaryHome home;
    std::shared_ptr<FakeClock> clock;
    std::optional<TranslationOverrides> emails;
    std::optional<TranslationOverrides> senders;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<TranslationCache> cache;
    std::shared_ptr<test_support::RecordingWorkspace> workspace;
    std::vector<std::string> posted;
    std::vector<std::pair<std::string, std::string>> removed;
    std::vector<std::string> reloads;
    std::vector<std::pair<std::string, std::function<void(bool)>>> checks;
    bool clipboardTakes = true;
    std::optional<std::string> clipboard;
};

}  // namespace tolvane
