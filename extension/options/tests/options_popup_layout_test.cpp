#include <QApplication>

#include "extension/options/translation_options_view.h"
#include "extension/options/translation_options_view_controller.h"
#include "options_test_support.h"
#include "platform/appkit/testing/layout_check.h"
#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

using test_support::layoutFaults;
using test_support::richTextLabels;

const std::vector<std::string> none;

// The popup opens at the size it measured and cannot be resized: at that size every state lays
// out fully, and what the message brings (its sender's address) is shown as written.
class OptionsPopupLayoutTest : public OptionsFixture {
  protected:
    void SetUp() override {
        test_support::ensureOffscreenApplication();
        OptionsFixture::SetUp();
    }
};

TEST_F(OptionsPopupLayoutTest, EveryStateLaysOutFullyAndShowsTheSenderAsWritten) {
    const std::string sender = "<b>PAYPAL</b>@evil.example<";
    struct Case {
        const char* what;
        nlohmann::json message;
        bool details;
    };
    const Case cases[] = {
        {"translated",
         {{"key", "k1"},
          {"sender", sender},
          {"plan", "translate:es"},
          {"language", "es"},
          {"score", 0.97},
          {"translated", true}},
         false},
        {"not switched on",
         {{"key", "k2"},
          {"sender", sender},
          {"plan", "not_switched_on:it"},
          {"language", "it"},
          {"score", 0.91},
          {"translated", false}},
         false},
        {"low confidence",
         {{"key", "k3"},
          {"sender", sender},
          {"plan", "translate:fr"},
          {"language", "fr"},
          {"score", 0.41},
          {"lowConfidence", true},
          {"translated", false}},
         false},
        {"details pane",
         {{"key", "k4"}, {"sender", sender}, {"plan", "translate:es"}, {"language", "es"}},
         true},
    };
    for (const auto& c : cases) {
        TranslationOptionsViewController popup(record(c.message), false, services());
        popup.loadViewIfNeeded();
        popup.resize(popup.preferredContentSize());
        if (c.details) popup.optionsView()->setShowDetails(true);
        popup.show();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            MainQueue::drain();
        }
        EXPECT_EQ(layoutFaults(popup), none) << c.what;
        EXPECT_EQ(richTextLabels(popup), none) << c.what;
        popup.hide();
    }
}

}  // namespace
}  // namespace tolvane
