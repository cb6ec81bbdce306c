/*
 * Checks how a LanguageRowView builds its controls from a LanguageRowModel, takes a later model
 * without rebuilding them, and reports what the user does together with the language code. The set
 * of controls is settled when the view is made: fits() tells whether another model can use the
 * same set, and setRow() applies such a model in place and leaves the row as it was otherwise. The
 * tests find the controls by object names that end in the language code, so renaming one breaks
 * them.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "app/settings/language_row_view.h"
#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

using Mode = TranslationSettings::LanguageMode;

// The baseline row: a mode picker and a remove button, no download control, and no detail text.
LanguageRowModel french() {
    LanguageRowModel row;
    row.code = "fr";
    row.name = "French";
    row.mode = Mode::automatic;
    row.pickerHelp = "How Tolvane handles French emails";
    row.removeHelp = "Stop detecting French";
    return row;
}

class LanguageRowViewTest : public ::testing::Test {
  protected:
    // Qt needs an application object before the first widget is constructed.
    void SetUp() override { test_support::ensureOffscreenApplication(); }
};

TEST_F(LanguageRowViewTest, FitsOnlyARowWithTheSameControls) {
    const LanguageRowView view(french());
    struct Case {
        const char* change;
        // A plain function pointer is enough, as the changes capture nothing.
        void (*apply)(LanguageRowModel&);
        bool fits;
    };
    const Case cases[] = {
        {"nothing", [](LanguageRowModel&) {}, true},
        {"name, detail, mode and help",
         [](LanguageRowModel& r) {
             // These fields change what the controls show or whether they are enabled, not which
             // controls exist, so the view can still take the row.
             r.name = "Français";
             r.detail = "Not downloaded";
             r.mode = Mode::never;
             r.pickerHelp = "other";
             r.modePickerEnabled = false;
             r.removeEnabled = false;
         },
         true},
        {"another language", [](LanguageRowModel& r) { r.code = "de"; }, false},
        {"a download control", [](LanguageRowModel& r) { r.showsDownloadControl = true; }, false},
        {"downloading", [](LanguageRowModel& r) { r.downloading = true; }, false},
        {"no mode picker", [](LanguageRowModel& r) { r.showsModePicker = false; }, false},
    };
    for (const auto& c : cases) {
        LanguageRowModel row = french();
        c.apply(row);
        EXPECT_EQ(view.fits(row), c.fits) << c.change;
    }
}

TEST_F(LanguageRowViewTest, MakesTheControlsTheRowAsksFor) {
    LanguageRowModel row = french();
    row.showsDownloadControl = true;
    {
        const LanguageRowView view(row);
        EXPECT_EQ(view.objectName(), "languageRow_fr");
        EXPECT_TRUE(view.findChild<QPushButton*>("languageDownload_fr"));
        EXPECT_FALSE(view.findChild<QProgressBar*>("languageSpinner_fr"));
        auto* picker = view.findChild<QComboBox*>("languageMode_fr");
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->count(), 3);
        // The picker lists automatic, on request and never in that order, so automatic is index 0.
        EXPECT_EQ(picker->currentIndex(), 0);
        EXPECT_EQ(picker->toolTip(), "How Tolvane handles French emails");
        // The view is never shown, so isVisible() would be false for any child. isVisibleTo asks
        // whether the label would appear along with the view, and an empty detail keeps it hidden.
        EXPECT_FALSE(view.findChild<QLabel*>("languageDetail_fr")->isVisibleTo(&view));
    }
    // showsDownloadControl is still set, and downloading decides which control that is: the
    // spinner takes the button's place.
    row.downloading = true;
    // Without a picker the row has a label in its place.
    row.showsModePicker = false;
    row.detail = "Downloading…";
    const LanguageRowView view(row);
    EXPECT_FALSE(view.findChild<QPushButton*>("languageDownload_fr"));
    EXPECT_TRUE(view.findChild<QProgressBar*>("languageSpinner_fr"));
    EXPECT_FALSE(view.findChild<QComboBox*>("languageMode_fr"));
    EXPECT_TRUE(view.findChild<QLabel*>("languageNeverTranslated_fr"));
    auto* detail = view.findChild<QLabel*>("languageDetail_fr");
    EXPECT_TRUE(detail->isVisibleTo(&view));
    EXPECT_EQ(detail->text(), "Downloading…");
}

TEST_F(LanguageRowViewTest, ARowOfTheSameKindIsTakenInPlaceWithItsPickerOpen) {
    LanguageRowView view(french());
    view.show();
    // A QPointer turns null when its widget is destroyed, so a picker that was rebuilt instead of
    // updated would be noticed below.
    QPointer<QComboBox> picker = view.findChild<QComboBox*>("languageMode_fr");
    ASSERT_TRUE(picker);
    picker->showPopup();
    ASSERT_TRUE(picker->view()->isVisible());

    LanguageRowModel changed = french();
    changed.detail = "Ready";
    changed.removeHelp = "other";
    // The detail and the help change but the mode does not, so an update that touched the picker
    // needlessly could close the popup under the user.
    view.setRow(changed);
    EXPECT_TRUE(picker->view()->isVisible()) << "the same mode leaves the open picker alone";
    EXPECT_EQ(view.findChild<QLabel*>("languageDetail_fr")->text(), "Ready");
    EXPECT_EQ(view.findChild<QToolButton*>("languageRemove_fr")->toolTip(), "other");
    picker->hidePopup();

    changed.mode = Mode::never;
    changed.modePickerEnabled = false;
    view.setRow(changed);
    // The same widget after a mode change: it was updated, not replaced, and never is index 2.
    EXPECT_EQ(view.findChild<QComboBox*>("languageMode_fr"), picker.data());
    EXPECT_EQ(picker->currentIndex(), 2);
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_EQ(view.row(), changed);

    // A mode that is not known (the settings file cannot be read): none shown as chosen.
    LanguageRowModel unknown = changed;
    unknown.mode.reset();
    view.setRow(unknown);
    // Index -1 is how a QComboBox says that nothing is selected, and its current text is then
    // empty.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_EQ(picker->currentText(), "");
    // A known mode coming back must select its entry again after the empty state.
    view.setRow(changed);
    EXPECT_EQ(picker->currentIndex(), 2);

    LanguageRowModel other = changed;
    other.downloading = true;
    other.showsDownloadControl = true;
    // The spinner this model needs does not exist in the view, so nothing of the model is applied,
    // and showing it takes a new view.
    view.setRow(other);
    EXPECT_EQ(view.row(), changed) << "a row needing other controls is not taken";
}

TEST_F(LanguageRowViewTest, EachControlSaysWhichLanguageItActsOn) {
    LanguageRowModel row = french();
    row.showsDownloadControl = true;
    LanguageRowView view(row);
    std::vector<std::string> heard;
    QObject::connect(&view, &LanguageRowView::downloadClicked,
                     [&](const std::string& code) { heard.push_back("download " + code); });
    QObject::connect(&view, &LanguageRowView::modeChosen, [&](Mode mode, const std::string& code) {
        heard.push_back(std::string(LanguageModes::rawValue(mode)) + " " + code);
    });
    QObject::connect(&view, &LanguageRowView::removeClicked,
                     [&](const std::string& code) { heard.push_back("remove " + code); });
    view.findChild<QPushButton*>("languageDownload_fr")->click();
    // activated is the signal for a choice made by the user. Setting the index from code does not
    // send it, so the test emits it directly, with index 1 for on request.
    emit view.findChild<QComboBox*>("languageMode_fr")->activated(1);
    emit view.findChild<QComboBox*>("languageMode_fr")->activated(7);  // out of range: ignored
    view.findChild<QToolButton*>("languageRemove_fr")->click();
    // Four actions give three entries, in the order they were made, because the picker has no
    // entry 7.
    EXPECT_EQ(heard,
              (std::vector<std::string>{
                  "download fr", std::string(LanguageModes::rawValue(Mode::onRequest)) + " fr",
                  "remove fr"}));
}

}  // namespace
}  // namespace tolvane
