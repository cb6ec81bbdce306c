#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <ostream>

#include "extension/options/copy_diagnostics_button.h"
#include "extension/options/segmented_control.h"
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

// Where each control stands inside the popup, and where the content ends.
struct Places {
    std::map<std::string, QRect> controls;
    int contentBottom = 0;
    bool operator==(const Places&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Places& places) {
    for (const auto& [name, rect] : places.controls) {
        out << name << " " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
            << rect.height() << "; ";
    }
    return out << "content ends at " << places.contentBottom;
}

// A choice changes the header's texts, the language row's label and whether that row shows; the
// rows and the footer stay where they are, and the content keeps the height the popup was
// measured for, so it neither pushes the footer out nor leaves a gap below it. A popup that
// opened without the language row makes room for it once, when a choice first shows it.
TEST_F(OptionsPopupLayoutTest, RowsStayInPlaceAcrossStatesAndTheContentKeepsItsHeight) {
    struct Case {
        const char* what;
        nlohmann::json message;
    };
    const Case cases[] = {
        {"asks why it was not translated",
         {{"key", "k1"},
          {"sender", "ann@example.org"},
          {"plan", "not_switched_on:it"},
          {"language", "it"}}},
        {"no language known", {{"key", "k2"}, {"sender", "ann@example.org"}}},
    };
    for (const auto& c : cases) {
        TranslationOptionsViewController popup(record(c.message), false, services());
        popup.loadViewIfNeeded();
        popup.resize(popup.preferredContentSize());
        popup.show();
        auto* view = popup.optionsView();
        auto settle = [] {
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
                MainQueue::drain();
            }
        };
        auto places = [&] {
            Places result;
            const std::vector<QWidget*> controls = {
                view->choiceSegments(), view->senderSegments(), view->languagePicker(),
                view->findChild<QWidget*>("settingsLinkButton"), view->copyDiagnosticsButton()};
            for (QWidget* control : controls) {
                result.controls[control->objectName().toStdString()] =
                    QRect(control->mapTo(&popup, QPoint()), control->size());
            }
            const QRect content = view->contentWidget()->childrenRect();
            result.contentBottom = view->contentWidget()->mapTo(&popup, content.bottomLeft()).y();
            return result;
        };
        settle();
        Places opened = places();
        EXPECT_LE(opened.contentBottom, popup.height()) << c.what;
        bool rowShown = view->languageSegments()->isVisible();

        auto pick = [&](const char* code) {
            QComboBox* picker = view->languagePicker();
            const int index = picker->findData(QString::fromLatin1(code));
            ASSERT_GE(index, 0) << code;
            picker->setCurrentIndex(index);
            emit picker->activated(index);
        };
        const std::vector<std::pair<std::string, std::function<void()>>> steps = {
            {"this email: don't translate", [&] { view->choiceSegments()->segment(2)->click(); }},
            {"language: Portuguese", [&] { pick("pt"); }},
            {"sender: always", [&] { view->senderSegments()->segment(1)->click(); }},
            {"language: French", [&] { pick("fr"); }},
            {"language: detected", [&] { pick(""); }},
            {"this email: automatic", [&] { view->choiceSegments()->segment(0)->click(); }},
        };
        for (const auto& [step, act] : steps) {
            act();
            settle();
            if (!rowShown && view->languageSegments()->isVisible()) {
                rowShown = true;
                const Places grown = places();
                EXPECT_GT(grown.controls.at("languagePicker").top(),
                          opened.controls.at("languagePicker").top())
                    << c.what << ", after " << step;
                EXPECT_LE(grown.contentBottom, popup.height()) << c.what << ", after " << step;
                opened = grown;
            }
            EXPECT_EQ(places(), opened) << c.what << ", after " << step;
            EXPECT_EQ(layoutFaults(popup), none) << c.what << ", after " << step;
        }
        popup.hide();
    }
}

// A popup whose message has no language that reaches the base shows no language row and keeps
// no room for it: the "Language:" picker follows the sender's address as the row does in a popup
// that shows it. So for Dutch as detected and for a correction to Japanese, when the popup is
// opened again; while open, a correction that hides the row keeps its room, the picker staying
// under the pointer.
TEST_F(OptionsPopupLayoutTest, APopupWithoutTheLanguageRowHasNoEmptyBandForIt) {
    struct Popup {
        std::unique_ptr<TranslationOptionsViewController> controller;
        TranslationOptionsView* view = nullptr;
    };
    auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            MainQueue::drain();
        }
    };
    auto open = [&](const nlohmann::json& message) {
        Popup popup;
        popup.controller =
            std::make_unique<TranslationOptionsViewController>(record(message), false, services());
        popup.controller->loadViewIfNeeded();
        popup.controller->resize(popup.controller->preferredContentSize());
        popup.controller->show();
        settle();
        popup.view = popup.controller->optionsView();
        return popup;
    };
    auto top = [](const Popup& popup, QWidget* widget) {
        return widget->mapTo(popup.controller.get(), QPoint()).y();
    };
    auto addressBottom = [&](const Popup& popup) {
        auto* address = popup.view->findChild<QWidget*>("senderAddressLabel");
        return top(popup, address) + address->height();
    };
    // How far below the sender's address the row after it begins.
    auto gapBelowAddress = [&](const Popup& popup, QWidget* row) {
        return top(popup, row) - addressBottom(popup);
    };
    auto pick = [&](const Popup& popup, const char* code) {
        QComboBox* picker = popup.view->languagePicker();
        const int index = picker->findData(QString::fromLatin1(code));
        ASSERT_GE(index, 0) << code;
        picker->setCurrentIndex(index);
        emit picker->activated(index);
        settle();
    };
    const nlohmann::json spanish = {{"key", "k1"},
                                    {"sender", "ann@example.org"},
                                    {"plan", "translate:es"},
                                    {"language", "es"},
                                    {"score", 0.97},
                                    {"translated", true}};
    const nlohmann::json dutch = {{"key", "k2"},
                                  {"sender", "ann@example.org"},
                                  {"plan", "unsupported:nl"},
                                  {"language", "nl"},
                                  {"score", 0.95}};

    // The reference: the language row stands right under the address, the picker under it.
    Popup withRow = open(spanish);
    ASSERT_TRUE(withRow.view->languageSegments()->isVisible());
    const int rowGap = gapBelowAddress(withRow, withRow.view->languageSegments());
    const int rowToPicker = top(withRow, withRow.view->languagePicker()) -
                            top(withRow, withRow.view->languageSegments());
    // Rows of different heights centre their controls differently; a band is a row's height.
    const int slack = std::abs(withRow.view->languageSegments()->height() -
                               withRow.view->languagePicker()->height()) /
                          2 +
                      1;

    auto expectNoBand = [&](const Popup& popup, const char* what) {
        EXPECT_FALSE(popup.view->languageSegments()->isVisible()) << what;
        EXPECT_FALSE(popup.view->findChild<QWidget*>("languageModeLabel")->isVisible()) << what;
        EXPECT_FALSE(popup.view->keepsLanguageRowRoom()) << what;
        EXPECT_LE(std::abs(gapBelowAddress(popup, popup.view->languagePicker()) - rowGap), slack)
            << what << ": the picker stands "
            << gapBelowAddress(popup, popup.view->languagePicker())
            << " px below the address, the language row " << rowGap << " px";
        EXPECT_EQ(layoutFaults(*popup.controller), none) << what;
    };

    Popup detected = open(dutch);
    expectNoBand(detected, "Dutch detected");
    // Picking a language that reaches the base shows the row: the picker moves down by the row,
    // and the popup grows to hold it.
    const int pickerBefore = top(detected, detected.view->languagePicker());
    pick(detected, "es");
    ASSERT_TRUE(detected.view->languageSegments()->isVisible());
    EXPECT_GT(top(detected, detected.view->languagePicker()), pickerBefore);
    EXPECT_EQ(top(detected, detected.view->languagePicker()) -
                  top(detected, detected.view->languageSegments()),
              rowToPicker);
    EXPECT_LE(top(detected, detected.view->copyDiagnosticsButton()) +
                  detected.view->copyDiagnosticsButton()->height(),
              detected.controller->height());
    EXPECT_EQ(layoutFaults(*detected.controller), none);
    detected.controller->hide();

    // A correction to Japanese while open hides the row and keeps its room.
    const int pickerTop = top(withRow, withRow.view->languagePicker());
    pick(withRow, "ja");
    EXPECT_FALSE(withRow.view->languageSegments()->isVisible());
    EXPECT_EQ(top(withRow, withRow.view->languagePicker()), pickerTop);
    withRow.controller->hide();
    withRow = {};

    // Opened again on the corrected message: no row and no room for it.
    Popup reopened = open(spanish);
    ASSERT_EQ(reopened.view->languagePicker()->currentData().toString(), "ja");
    expectNoBand(reopened, "Japanese set by the user, reopened");
    reopened.controller->hide();
}

// The header takes the room its texts need in each state: the grid follows it at the layout's
// spacing, with no empty band under the texts, and the reason is shown whole, wrapped within
// the popup's width.
TEST_F(OptionsPopupLayoutTest, TheHeaderFitsItsTextsAndShowsTheReasonWhole) {
    struct Case {
        const char* what;
        nlohmann::json message;
    };
    const Case cases[] = {
        {"translated",
         {{"key", "k1"},
          {"sender", "ann@example.org"},
          {"plan", "translate:es"},
          {"language", "es"},
          {"score", 0.97},
          {"translated", true}}},
        {"asks why",
         {{"key", "k2"},
          {"sender", "ann@example.org"},
          {"plan", "not_switched_on:de"},
          {"language", "de"},
          {"score", 0.91}}},
        {"too long",
         {{"key", "k3"},
          {"sender", "ann@example.org"},
          {"plan", "too_long:es"},
          {"language", "es"},
          {"score", 0.91}}},
        {"nothing known", {{"key", "k4"}}},
    };
    for (const auto& c : cases) {
        TranslationOptionsViewController popup(record(c.message), false, services());
        popup.loadViewIfNeeded();
        popup.resize(popup.preferredContentSize());
        popup.show();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            MainQueue::drain();
        }
        auto* view = popup.optionsView();
        auto bottomOf = [&](QWidget* widget) {
            return widget->isVisible() ? widget->mapTo(&popup, QPoint(0, widget->height())).y() : 0;
        };
        const int headerBottom = std::max(
            {bottomOf(view->findChild<QWidget*>("whyNotTranslatedLabel")),
             bottomOf(view->headlineLabel()), bottomOf(view->detailLabel()),
             bottomOf(view->toggleButton()), bottomOf(view->findChild<QWidget*>("brandMark"))});
        auto* grid = view->findChild<QWidget*>("choiceBlock");
        const int gridTop = grid->mapTo(&popup, QPoint()).y();
        const int spacing = view->contentWidget()->layout()->spacing();
        EXPECT_LE(gridTop - headerBottom, spacing) << c.what;

        LineLimitedLabel* headline = view->headlineLabel();
        EXPECT_FALSE(headline->isCut()) << c.what << ": " << headline->text().toStdString();
        EXPECT_EQ(headline->text().toStdString(), headline->fullText().toStdString()) << c.what;
        EXPECT_GE(headline->height(), headline->heightForWidth(headline->width())) << c.what;
        EXPECT_LE(headline->mapTo(&popup, QPoint(headline->width(), 0)).x(), popup.width())
            << c.what;
        EXPECT_EQ(layoutFaults(popup), none) << c.what;
        popup.hide();
    }
}

}  // namespace
}  // namespace tolvane
