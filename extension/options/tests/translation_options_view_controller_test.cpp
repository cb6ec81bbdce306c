#include "extension/options/translation_options_view_controller.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <limits>

#include "extension/options/options_popup_size.h"
#include "extension/options/translation_options_view.h"
#include "options_test_support.h"
#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

using Choice = TranslationOptionsModel::Choice;
using Mode = TranslationOverride::Mode;

class OptionsPopupTest : public OptionsFixture {
  protected:
    void SetUp() override {
        test_support::ensureOffscreenApplication();
        OptionsFixture::SetUp();
    }

    std::unique_ptr<TranslationOptionsViewController> popup(nlohmann::json message,
                                                            bool fromBanner = false) {
        auto controller = std::make_unique<TranslationOptionsViewController>(
            record(std::move(message)), fromBanner, services());
        controller->loadViewIfNeeded();
        return controller;
    }
};

TEST(OptionsPopupSizeTest, HeightFromMeasurement) {
    EXPECT_EQ(OptionsPopupSize::height(150), 220);
    EXPECT_EQ(OptionsPopupSize::height(1000), 700);
    EXPECT_EQ(OptionsPopupSize::height(300.2), 305);
    EXPECT_EQ(OptionsPopupSize::height(std::numeric_limits<double>::infinity()), 360);
    EXPECT_EQ(OptionsPopupSize::height(std::nan("")), 360);
}

TEST_F(OptionsPopupTest, ControllerIs540WideWithABoundedHeight) {
    for (double measured : {150.0, 1000.0, 300.2, std::nan("")}) {
        TranslationOptionsViewController controller(record({{"key", "k"}}), false, services(),
                                                    [measured](QWidget&, int width) {
                                                        EXPECT_EQ(width, 540);
                                                        return measured;
                                                    });
        controller.loadViewIfNeeded();
        EXPECT_EQ(controller.preferredContentSize().width(), 540);
        EXPECT_EQ(controller.preferredContentSize().height(), OptionsPopupSize::height(measured));
    }
    auto real = popup({{"key", "k"}, {"plan", "translate:es"}});
    EXPECT_GE(real->preferredContentSize().height(), 220);
    EXPECT_LE(real->preferredContentSize().height(), 700);
}

TEST_F(OptionsPopupTest, BannerTranslateButtonTranslatesAtOnce) {
    auto controller = popup({{"key", "k1"}, {"plan", "not_switched_on:de"}}, true);
    auto entry = emails->lookup("k1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->mode, Mode::always);
    EXPECT_EQ(reloads, std::vector<std::string>{"options"});
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_EQ(controller->optionsView()->noteLabel()->text(), "Translated");
}

TEST_F(OptionsPopupTest, BannerOptionsButtonAndHeaderIconChangeNothing) {
    auto translated = popup({{"key", "k1"}, {"plan", "translate:es"}, {"translated", true}}, true);
    auto fromIcon = popup({{"key", "k2"}, {"plan", "not_switched_on:de"}}, false);
    EXPECT_EQ(emails->count(), 0u);
    EXPECT_TRUE(reloads.empty());
    EXPECT_EQ(fromIcon->optionsView()->toggleButton()->text(), "Translate This Email");
}

TEST_F(OptionsPopupTest, ClickingThroughThePopupSavesEachChoice) {
    auto controller =
        popup({{"key", "k1"}, {"sender", "ann@example.org"}, {"plan", "not_switched_on:de"}});
    auto* view = controller->optionsView();

    view->choiceSegments()->button(static_cast<int>(Choice::never))->click();
    EXPECT_EQ(emails->lookup("k1")->mode, Mode::never);
    EXPECT_EQ(view->noteLabel()->text(), "Saved");
    EXPECT_EQ(view->headlineLabel()->text(), "You chose not to translate this email.");

    view->choiceSegments()->button(static_cast<int>(Choice::automatic))->click();
    view->senderSegments()->button(static_cast<int>(Choice::always))->click();
    EXPECT_EQ(senders->lookup("ann@example.org")->mode, Mode::always);
    EXPECT_EQ(view->headlineLabel()->text(),
              "Emails from ann@example.org will always be translated.");

    const auto before = settings().version;
    view->languageSegments()->button(2)->click();  // never
    EXPECT_EQ(settings().mode("de"), TranslationSettings::LanguageMode::never);
    EXPECT_EQ(settings().version, before + 1);
    EXPECT_FALSE(posted.empty());
    EXPECT_EQ(reloads.size(), 4u);
}

TEST_F(OptionsPopupTest, TranslateThisEmailButton) {
    auto controller = popup({{"key", "k1"}, {"plan", "not_switched_on:de"}});
    auto* toggle = controller->optionsView()->toggleButton();
    ASSERT_EQ(toggle->text(), "Translate This Email");
    toggle->click();
    EXPECT_EQ(emails->lookup("k1")->mode, Mode::always);
    EXPECT_EQ(toggle->text(), "Show Original");
}

}  // namespace
}  // namespace tolvane
