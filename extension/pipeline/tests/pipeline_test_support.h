// Helpers of the pipeline tests: fixtures, settings, the engines' presence, and the one check of
// the pipeline result's invariants that every pipeline test runs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "build_config.h"
#include "extension/pipeline/mime_bridge.h"
#include "extension/pipeline/mime_processing_result.h"
#include "platform/translation/apertium_translation_service.h"
#include "shared/translation_settings.h"

namespace tolvane::pipeline_test {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline std::string fixture(const std::string& name) {
    return readFile(std::filesystem::path(TOLVANE_SOURCE_DIR) /
                    "extension/pipeline/tests/fixtures" / name);
}

// English base language, Spanish translated automatically.
inline TranslationSettings spanishToEnglish() {
    TranslationSettings settings;
    settings.enabled = true;
    settings.baseLanguage = "en";
    settings.detectLanguages = {"en", "es", "fr", "de", "it", "pt", "no"};
    settings.translateLanguages = {"es"};
    return settings;
}

// The real engines as a program's entry point hands them to the pipeline: the shipped classifier,
// the Apertium service (one of each for the test program, so the engine stays warm) and the real
// clock.
inline MimeBridge::Services realServices() {
    static FastTextLanguageDetector detector;
    static const auto service = std::make_shared<ApertiumTranslationService>();
    MimeBridge::Services services;
    services.detector = &detector;
    services.clock = Clock::makeReal();
    services.translationService = service;
    return services;
}

inline bool realModelInstalled() {
    return std::filesystem::exists(std::string(TOLVANE_EXTENSION_BUNDLE_DIR) +
                                   "/Resources/lid.176.ftz");
}

inline bool spanishEnglishInstalled() {
    return std::filesystem::exists("/usr/share/apertium/modes/spa-eng.mode");
}

// The invariants every result keeps, whatever the run:
// - not applied: exactly the input bytes;
// - applied and failed never together; timed out only with failed;
// - an error excludes the language, score and source; a language comes with a score and source;
// - either the four timing keys or none;
// - the transform flags of the debug info agree with the run (changed implies attempted, and an
//   applied translation was a changed one, under a translate plan).
inline void expectResultInvariants(const MimeProcessingResult& result, std::string_view input) {
    if (!result.translationApplied()) {
        EXPECT_TRUE(result.transport().reserialized == input)
            << "an unapplied result must carry the input bytes";
    }
    EXPECT_FALSE(result.translationApplied() && result.translationFailed());
    if (result.translationTimedOut()) {
        EXPECT_TRUE(result.translationFailed());
    }
    if (result.detectedLanguageError()) {
        EXPECT_FALSE(result.detectedLanguage());
        EXPECT_FALSE(result.detectedLanguageScore());
        EXPECT_FALSE(result.detectedLanguageSource());
    }
    if (result.detectedLanguage()) {
        EXPECT_TRUE(result.detectedLanguageScore());
        EXPECT_TRUE(result.detectedLanguageSource());
    }
    if (!result.timings.empty()) {
        std::set<std::string> keys;
        for (const auto& [key, ms] : result.timings) {
            keys.insert(key);
            EXPECT_GE(ms, 0) << key;
        }
        EXPECT_EQ(keys, (std::set<std::string>{"parse", "detect", "translate", "serialize"}));
    } else {
        // Only an unchanged result (nothing parsed, a protected message, or one whose delimiter
        // lines stricter readers split differently, which names that reason) has no timings.
        EXPECT_FALSE(result.debugInfo());
        if (result.translationPlan) {
            EXPECT_EQ(result.translationPlan->reason().text(), "ambiguous_delimiters");
        }
        EXPECT_FALSE(result.languageDecision);
    }
    if (result.debugInfo()) {
        const auto& info = result.debugInfo()->debugInfo;
        if (info.transformApplied) {
            EXPECT_TRUE(info.transformAttempted);
        }
        if (result.translationApplied()) {
            EXPECT_TRUE(info.transformApplied && info.transformEnabled);
        }
    }
    if (result.translationApplied()) {
        ASSERT_TRUE(result.translationPlan);
        EXPECT_TRUE(result.translationPlan->isTranslate());
    }
}

}  // namespace tolvane::pipeline_test
