// The options popup scrolled with the mouse wheel over each of its widgets, as the pointer passes
// over it on its way through the message: no choice is made, nothing stored changes, and no
// reload is asked for.
#include <QApplication>
#include <QComboBox>
#include <memory>
#include <string>
#include <vector>

#include "extension/options/translation_options_view.h"
#include "extension/options/translation_options_view_controller.h"
#include "options_test_support.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/appkit/testing/wheel.h"
#include "platform/appkit/wheel_policy.h"
#include "platform/foundation/testing/file_contents.h"

namespace tolvane {
namespace {

class OptionsWheelTest : public OptionsFixture {
  protected:
    // The application comes first because Qt needs one before a widget is made.
    void SetUp() override {
        test_support::ensureOffscreenApplication();
        OptionsFixture::SetUp();
    }

    // Runs what is waiting in both Qt's queue and the main queue. It goes round three times
    // because a block from one queue can post work to the other, such as a layout request after a
    // model change.
    static void letItRun() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            MainQueue::drain();
        }
    }
};

TEST_F(OptionsWheelTest, TheWheelOverEveryWidgetChoosesNothing) {
    struct Case {
        const char* what;
        nlohmann::json message;
        // Whether the details pane is opened, which hides the language picker.
        bool details;
    };
    const Case cases[] = {
        {"translated",
         {{"key", "k1"},
          {"sender", "ann@example.org"},
          {"plan", "translate:es"},
          {"language", "es"},
          {"score", 0.97},
          {"translated", true}},
         false},
        {"not switched on",
         {{"key", "k2"},
          {"sender", "ann@example.org"},
          {"plan", "not_switched_on:fr"},
          {"language", "fr"},
          {"score", 0.91},
          {"translated", false}},
         false},
        {"details pane",
         {{"key", "k3"},
          {"sender", "ann@example.org"},
          {"plan", "translate:es"},
          {"language", "es"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The popup is new for each case but the home and the recorders are shared, so a reload or
        // notification from one case would also fail the later ones.
        TranslationOptionsViewController popup(record(c.message), false, services());
        popup.loadViewIfNeeded();
        popup.resize(popup.preferredContentSize());
        if (c.details) popup.optionsView()->setShowDetails(true);
        popup.show();
        // Qt gives keyboard focus to widgets of the active window, so without this the wheel would
        // not be tried on a popup in use.
        QApplication::setActiveWindow(&popup);
        letItRun();
        QComboBox* picker = popup.optionsView()->languagePicker();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->isVisible(), !c.details) << "the details pane stands in for the choices";
        const QVariant language = picker->currentData();
        std::vector<std::string> outside;
        // Names are gathered instead of a count, so a failure tells which controls are outside the
        // rule.
        for (QWidget* control : WheelPolicy::controlsOutsideTheRule(&popup))
            outside.push_back(control->objectName().toStdString());
        EXPECT_EQ(outside, std::vector<std::string>{});

        // Taken after the popup is shown and settled, so files written by opening it are not put
        // down to the wheel.
        auto stored = test_support::folderContents(home.root());
        test_support::turnWheelOverEveryWidget(popup, [&](const std::string& where) {
            // A choice may be saved by queued work; running it before the folder is read ties a
            // change to the widget just scrolled.
            letItRun();
            auto now = test_support::folderContents(home.root());
            if (now == stored) return;
            ADD_FAILURE() << "the wheel " << where << " changed "
                          << test_support::changedFiles(stored, now);
            // The changed state becomes the new baseline, so one change is reported once, at its
            // own widget, and not again at each widget that follows.
            stored = std::move(now);
        });
        // Checked apart from the files, since the picker could move without anything being stored.
        EXPECT_EQ(picker->currentData(), language);
        EXPECT_EQ(reloads, std::vector<std::string>{});
        EXPECT_EQ(posted, std::vector<std::string>{});
        popup.hide();
    }
}

}  // namespace
}  // namespace tolvane
