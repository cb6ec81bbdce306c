#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <algorithm>
#include <functional>
#include <map>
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
// measured for, so it neither pushes the footer out nor leaves a gap below it.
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
        const Places opened = places();
        EXPECT_LE(opened.contentBottom, popup.height()) << c.what;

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
            EXPECT_EQ(places(), opened) << c.what << ", after " << step;
            EXPECT_EQ(layoutFaults(popup), none) << c.what << ", after " << step;
        }
        popup.hide();
    }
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
