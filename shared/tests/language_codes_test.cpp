/*
 * Checks the two forms of a language identifier: detection keeps the language part and folds "nb"
 * into "no", while the service form turns "no" into "nb" and keeps script and region.
 */
#include "shared/language_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

struct FormCase {
    std::string identifier;
    std::string detection;
    std::string service;
};

TEST(LanguageCodesTest, DetectionAndServiceForms) {
    // Both "-" and "_" end the language part. Empty and path-like identifiers pass through
    // unchanged.
    const std::vector<FormCase> cases = {
        {"no", "no", "nb"},
        {"nb", "no", "nb"},
        {"no-NO", "no", "nb-NO"},
        {"nb-NO", "no", "nb-NO"},
        {"en", "en", "en"},
        {"zh-Hant", "zh", "zh-Hant"},
        {"pt-BR", "pt", "pt-BR"},
        {"pt_BR", "pt", "pt_BR"},
        {"ca", "ca", "ca"},
        {"../../etc", "../../etc", "../../etc"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageCodes::detectionForm(c.identifier), c.detection) << c.identifier;
        EXPECT_EQ(LanguageCodes::serviceForm(c.identifier), c.service) << c.identifier;
    }
}

}  // namespace
}  // namespace tolvane
