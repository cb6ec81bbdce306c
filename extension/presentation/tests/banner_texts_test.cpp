// Every banner sentence and button title comes from the banner catalogue: under a translator that
// marks every lookup, none is shown unmarked; and every text looked up is an entry of the
// translators' template.
#include <stdlib.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>

#include "extension/presentation/banner_policy.h"
#include "extension/presentation/in_email_banner.h"
#include "platform/appkit/catalogue_translations.h"
#include "platform/appkit/testing/catalogue_recorder.h"
#include "platform/appkit/testing/visible_texts.h"

namespace tolvane {
namespace {

using test_support::MarkingTranslator;

// Qt allows one application object per process, so an existing one is kept. QApplication holds on
// to argc and argv for its whole life, which is why they are static, and the platform variable
// must be set before the constructor reads it.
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
    // The recorder and the marking translator must both be in place before the first text is
    // built, since a text looked up earlier would be neither marked nor recorded.
    MarkingTranslator marking;
    QCoreApplication::installTranslator(&marking);
    test_support::CatalogueRecorder recorder;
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
    // Counts the cases that gave a sentence. The check on the mark runs only when bannerText
    // returns one, so without the count a policy that returned nothing would pass.
    int sentences = 0;
    for (const Case& c : cases) {
        BannerPolicy::Input input;
        input.plan = PlanReason::parse(c.plan);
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
        // The title is checked for each case, also where no sentence is shown. It depends only on
        // the plan and on whether there is an override, so the first two cases ask for the same
        // title.
        const std::string button =
            BannerPolicy::buttonTitle(PlanReason::parse(c.plan), c.hasOverride);
        EXPECT_TRUE(MarkingTranslator::isMarked(QString::fromStdString(button)))
            << c.plan << ": " << button;
    }
    // At least 10 of the 15 cases must give a sentence; the rest may stay silent.
    EXPECT_GE(sentences, 10);
    // The sentence passed in is unmarked, so the marked text found below can come only from the
    // lookup that html makes itself.
    const std::string banner = InEmailBanner::html("sentence");  // its hint's two halves
    EXPECT_NE(
        banner.find(
            MarkingTranslator::mark("To change translation options, click the ").toStdString()),
        std::string::npos);
    // Asked last, when the sentences, the titles and the hint have all been looked up; each
    // missing entry is reported as its own failure.
    for (const std::string& missing :
         recorder.missingFrom(TOLVANE_SOURCE_DIR "/resources/translations/tolvane.ts"))
        ADD_FAILURE() << "looked up but not in the catalogue: " << missing;
    // The application outlives this test and may serve others in the same process, so the marking
    // must not stay installed.
    QCoreApplication::removeTranslator(&marking);
}

}  // namespace
}  // namespace tolvane
