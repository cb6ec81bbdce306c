// Every text the options popup looks up, in each state a message can put it in and after each
// click, is an entry of the translators' template: a key that reaches the lookup through a
// table, a condition or a variable is checked as well as one the catalogue tools read.
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extension/options/copy_diagnostics_button.h"
#include "extension/options/options_texts.h"
#include "extension/options/segmented_control.h"
#include "extension/options/translation_options_view.h"
#include "extension/options/translation_options_view_controller.h"
#include "options_test_support.h"
#include "platform/appkit/testing/catalogue_recorder.h"
#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

class OptionsCatalogueTest : public OptionsFixture {
  protected:
    void SetUp() override {
        test_support::ensureOffscreenApplication();
        OptionsFixture::SetUp();
    }

    // Opens the popup for `message` and goes through what a user can do in it.
    void walk(const nlohmann::json& message, bool fromBanner) {
        auto controller = std::make_unique<TranslationOptionsViewController>(
            record(message), fromBanner, services());
        controller->loadViewIfNeeded();
        TranslationOptionsView* view = controller->optionsView();
        for (SegmentedControl* control :
             {view->choiceSegments(), view->senderSegments(), view->languageSegments()}) {
            if (!control) continue;
            for (int i = 0; control->segment(i); ++i) {
                if (!control->segment(i)->isVisibleTo(view)) continue;
                control->segment(i)->click();
                view->refresh();
            }
        }
        if (QComboBox* picker = view->languagePicker(); picker && picker->count() > 1)
            picker->activated(1);
        if (view->toggleButton()->isVisibleTo(view)) view->toggleButton()->click();
        QTest::mouseClick(view->copyDiagnosticsButton(), Qt::LeftButton);
        view->setShowDetails(true);
        view->setShowDetails(false);
        clock->advance(3.0);
        MainQueue::drain();
    }
};

TEST_F(OptionsCatalogueTest, EveryTextThePopupLooksUpIsInTheCatalogue) {
    test_support::CatalogueRecorder recorder;
    const char* plans[] = {"translate:es",
                           "translating:es",
                           "translation_off:es",
                           "user_never:es",
                           "no_language",
                           "other_language:es",
                           "base_language:en",
                           "unsupported:eu",
                           "never_language:es",
                           "low_confidence:es",
                           "not_switched_on:de",
                           "too_long:es",
                           "ambiguous_delimiters:es",
                           "translate:ca",
                           "unavailable:eu"};
    int message = 0;
    for (const char* plan : plans) {
        ++message;
        walk({{"key", "k" + std::to_string(message)},
              {"sender", "ann@example.org"},
              {"plan", plan},
              {"language", "es"},
              {"score", 0.4},
              {"lowConfidence", true}},
             message % 2 == 0);  // opened from the banner's button, or from the header's icon
    }
    walk({{"key", "translated"},
          {"sender", "ann@example.org"},
          {"plan", "translate:es"},
          {"translated", true}},
         false);
    walk({{"plan", "translate:es"}}, false);  // no key: nothing to choose
    // A choice that cannot reach its file: a plain file stands where the records' folder would be.
    const std::filesystem::path blocker = home.root() / "not-a-folder";
    std::ofstream(blocker) << "";
    TranslationOverrides unwritable(blocker / "TranslationOverrides.json");
    OptionsServices blocked = services();
    blocked.emails = &unwritable;
    auto model = TranslationOptionsModel::make(
        record({{"key", "k0"}, {"sender", "ann@example.org"}, {"plan", "not_switched_on:de"}}),
        blocked);
    model->setChoice(TranslationOptionsModel::Choice::never);
    EXPECT_EQ(model->savedNote(),
              OptionsTexts::localized(TranslationOptionsModel::couldNotSaveNote));

    const auto recorded = recorder.recorded();
    EXPECT_TRUE(recorded.count({"OptionsTexts", "Why wasn't this translated?"}));
    EXPECT_TRUE(recorded.count({"OptionsTexts", "Saved"}));
    EXPECT_TRUE(recorded.count({"OptionsTexts", "Back"}));
    for (const std::string& missing :
         recorder.missingFrom(TOLVANE_SOURCE_DIR "/resources/translations/tolvane.ts"))
        ADD_FAILURE() << "looked up but not in the catalogue: " << missing;
}

}  // namespace
}  // namespace tolvane
