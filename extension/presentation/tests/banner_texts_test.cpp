// Every banner sentence and button title comes from the banner catalogue: under a translator that
// marks every lookup, none is shown unmarked.
#include <stdlib.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>

#include "extension/presentation/banner_policy.h"
#include "platform/appkit/catalogue_translations.h"
#include "platform/appkit/testing/visible_texts.h"

namespace tolvane {
namespace {

using test_support::MarkingTranslator;

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "banner_texts_test";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(argc, argv);
}

TEST(BannerTextsTest, EverySentenceAndButtonComesFromTheCatalogue) {
    ensureApplication();
    CatalogueTranslations::install();  // as every program does at start, before any marking
    MarkingTranslator marking;
    QCoreApplication::installTranslator(&marking);
    struct Case {
        const char* plan;
        bool translated;
        bool hasOverride;
        BannerHint hint;
    };
    const Case cases[] = {
        {"translate:es", true, false, BannerHint::none},
        {"translate:es", true, false, BannerHint::options},
        {"translate:es", false, false, BannerHint::none},
        {"translating:es", false, false, BannerHint::none},
        {"user_never:es", false, true, BannerHint::none},
        {"low_confidence:es", false, false, BannerHint::none},
        {"too_long:es", false, false, BannerHint::none},
        {"not_switched_on:es", false, false, BannerHint::none},
        {"never_language:es", false, false, BannerHint::none},
        {"unsupported:eu", false, false, BannerHint::none},
        {"unavailable:eu", false, false, BannerHint::none},
        {"no_language", false, false, BannerHint::none},
        {"base_language:en", false, false, BannerHint::none},
        {"mystery:es", false, true, BannerHint::none},
        {"mystery:es", false, false, BannerHint::none},
    };
    int sentences = 0;
    for (const Case& c : cases) {
        BannerPolicy::Input input;
        input.plan = c.plan;
        input.translated = c.translated;
        input.hasOverride = c.hasOverride;
        input.settings.enabled = true;
        input.settings.baseLanguage = "en";
        input.settings.alwaysShowBanner = true;
        input.hint = c.hint;
        input.optionsButtonVisible = true;
        if (auto text = BannerPolicy::bannerText(input)) {
            ++sentences;
            EXPECT_TRUE(MarkingTranslator::isMarked(QString::fromStdString(*text)))
                << c.plan << ": " << *text;
        }
        const std::string button = BannerPolicy::buttonTitle(c.plan, c.hasOverride);
        EXPECT_TRUE(MarkingTranslator::isMarked(QString::fromStdString(button)))
            << c.plan << ": " << button;
    }
    EXPECT_GE(sentences, 10);
    QCoreApplication::removeTranslator(&marking);
}

}  // namespace
}  // namespace tolvane
