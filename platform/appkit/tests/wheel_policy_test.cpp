#include "platform/appkit/wheel_policy.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "platform/appkit/picker.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/appkit/testing/wheel.h"

namespace tolvane {
namespace {

using test_support::turnWheel;

// A control of each kind the wheel changes, made and read as a screen would.
struct Kind {
    const char* name;
    std::function<QWidget*(QWidget* parent)> make;  // puts it under the rule
    std::function<int(const QWidget*)> value;
};

const Kind kinds[] = {
    {"picker",
     [](QWidget* parent) -> QWidget* {
         auto* picker = new Picker(parent);
         picker->addItems({"Always translate", "When I ask", "Never translate"});
         return picker;
     },
     [](const QWidget* w) { return static_cast<const QComboBox*>(w)->currentIndex(); }},
    {"spin box",
     [](QWidget* parent) -> QWidget* {
         auto* spin = new QSpinBox(parent);
         spin->setValue(50);  // room both ways
         WheelPolicy::follow(spin);
         return spin;
     },
     [](const QWidget* w) { return static_cast<const QSpinBox*>(w)->value(); }},
    {"slider",
     [](QWidget* parent) -> QWidget* {
         auto* slider = new QSlider(Qt::Horizontal, parent);
         slider->setRange(0, 100);
         slider->setValue(50);
         WheelPolicy::follow(slider);
         return slider;
     },
     [](const QWidget* w) { return static_cast<const QSlider*>(w)->value(); }},
    {"tab bar",
     [](QWidget* parent) -> QWidget* {
         auto* tabs = new QTabBar(parent);
         for (const char* tab : {"Extensions", "Accounts", "Fonts"}) tabs->addTab(tab);
         WheelPolicy::follow(tabs);
         return tabs;
     },
     [](const QWidget* w) { return static_cast<const QTabBar*>(w)->currentIndex(); }},
};

// A window that scrolls a tall column with the control at its top, as a settings tab does.
class WheelPolicyTest : public ::testing::Test {
  protected:
    void SetUp() override { test_support::ensureOffscreenApplication(); }

    QWidget* place(const Kind& kind) {
        window = std::make_unique<QWidget>();
        window->resize(320, 200);
        auto* layout = new QVBoxLayout(window.get());
        area = new QScrollArea(window.get());
        area->setWidgetResizable(true);
        layout->addWidget(area);
        auto* column = new QWidget;
        auto* rows = new QVBoxLayout(column);
        QWidget* control = kind.make(column);
        rows->addWidget(control);
        auto* below = new QLabel("below");
        below->setMinimumHeight(1000);
        rows->addWidget(below);
        area->setWidget(column);
        window->show();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
        return control;
    }

    int scrolled() const { return area->verticalScrollBar()->value(); }

    std::unique_ptr<QWidget> window;
    QScrollArea* area = nullptr;
};

TEST_F(WheelPolicyTest, WithoutTheFocusTheWheelScrollsTheAreaAndChangesNothing) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        QWidget* control = place(kind);
        ASSERT_EQ(QApplication::activeWindow(), window.get());
        const int before = kind.value(control);
        turnWheel(*control, -1);
        EXPECT_EQ(kind.value(control), before);
        EXPECT_FALSE(control->hasFocus()) << "the wheel gave it the focus";
        EXPECT_GT(scrolled(), 0) << "the area around did not scroll";
        // The area scrolled the control away from under the pointer; back up over it.
        turnWheel(*area->viewport(), 5);
        EXPECT_EQ(scrolled(), 0);
        turnWheel(*control, 1);
        EXPECT_EQ(kind.value(control), before);
        EXPECT_TRUE(WheelPolicy::follows(control));
    }
}

// Only a focus the user gave makes a control take the wheel: not the one a window hands its first
// control as it comes to the front, nor one code gives.
TEST_F(WheelPolicyTest, WithAFocusTheUserGaveTheWheelChangesTheValue) {
    const struct {
        Qt::FocusReason reason;
        bool takesTheWheel;
    } focuses[] = {
        {Qt::MouseFocusReason, true},         {Qt::TabFocusReason, true},
        {Qt::BacktabFocusReason, true},       {Qt::ShortcutFocusReason, true},
        {Qt::ActiveWindowFocusReason, false}, {Qt::OtherFocusReason, false},
    };
    for (const Kind& kind : kinds) {
        for (const auto& focus : focuses) {
            SCOPED_TRACE(std::string(kind.name) + ", focus reason " +
                         std::to_string(static_cast<int>(focus.reason)));
            QWidget* control = place(kind);
            control->setFocus(focus.reason);
            ASSERT_TRUE(control->hasFocus());
            const int before = kind.value(control);
            turnWheel(*control, -1);
            EXPECT_EQ(kind.value(control) != before, focus.takesTheWheel);
        }
    }
}

// The focus the user gave holds while another window is in front, and ends when the user moves
// it elsewhere.
TEST_F(WheelPolicyTest, TheUsersFocusOutlivesAnotherWindowButNotAMoveElsewhere) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        QWidget* control = place(kind);
        control->setFocus(Qt::MouseFocusReason);
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(control->hasFocus());
        int before = kind.value(control);
        turnWheel(*control, -1);
        EXPECT_NE(kind.value(control), before) << "after another window was in front";

        area->setFocus(Qt::TabFocusReason);
        control->setFocus(Qt::OtherFocusReason);
        before = kind.value(control);
        turnWheel(*control, 1);
        EXPECT_EQ(kind.value(control), before) << "after the focus moved elsewhere";
    }
}

// A wheel notch over an unfocused picker is no choice: nothing reports one.
TEST_F(WheelPolicyTest, APickerReportsNoChoiceFromAWheelItDidNotTake) {
    auto* picker = static_cast<QComboBox*>(place(kinds[0]));
    int chosen = 0;
    QObject::connect(picker, &QComboBox::activated, [&chosen] { ++chosen; });
    turnWheel(*picker, -1);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(picker->focusPolicy(), Qt::StrongFocus);
}

// Opened, a picker's list takes the wheel: it scrolls the list, and the window behind stays.
TEST_F(WheelPolicyTest, AnOpenPickersListScrollsWithTheWheel) {
    auto* picker = static_cast<QComboBox*>(place(kinds[0]));
    for (int i = 0; i < 40; ++i) picker->addItem(QString("Language %1").arg(i));
    picker->showPopup();
    QAbstractItemView* list = picker->view();
    ASSERT_TRUE(list->isVisible());
    const int listBefore = list->verticalScrollBar()->value();
    turnWheel(*list->viewport(), -2);
    EXPECT_GT(list->verticalScrollBar()->value(), listBefore);
    EXPECT_EQ(scrolled(), 0);
    EXPECT_EQ(picker->currentIndex(), 0) << "only a click in the list chooses";
    picker->hidePopup();
}

// Opening its list moves the focus into the list and back: the focus the user's click gave the
// picker outlives that.
TEST_F(WheelPolicyTest, APickerClickedOpenAndClosedAgainTakesTheWheel) {
    auto* picker = static_cast<QComboBox*>(place(kinds[0]));
    picker->setFocus(Qt::MouseFocusReason);  // the press that opens the list
    picker->showPopup();
    ASSERT_TRUE(picker->view()->isVisible());
    picker->hidePopup();  // Escape
    ASSERT_TRUE(picker->hasFocus());
    turnWheel(*picker, -1);
    EXPECT_EQ(picker->currentIndex(), 1);
}

TEST_F(WheelPolicyTest, TheRuleCoversEveryControlTheWheelChangesAndOnlyThose) {
    QWidget root;
    auto* raw = new QComboBox(&root);
    auto* rawSpin = new QSpinBox(&root);
    auto* picker = new Picker(&root);
    auto* reset = new Picker(&root);
    reset->setFocusPolicy(Qt::WheelFocus);  // the wheel could give it the focus again
    auto* scrollBar = new QScrollBar(&root);
    auto* label = new QLabel("text", &root);

    EXPECT_TRUE(WheelPolicy::changesWithWheel(raw));
    EXPECT_TRUE(WheelPolicy::changesWithWheel(picker));
    EXPECT_FALSE(WheelPolicy::changesWithWheel(scrollBar)) << "a scroll bar only scrolls";
    EXPECT_FALSE(WheelPolicy::changesWithWheel(label));
    EXPECT_FALSE(WheelPolicy::changesWithWheel(nullptr));
    EXPECT_EQ(WheelPolicy::controlsOutsideTheRule(&root),
              (std::vector<QWidget*>{raw, rawSpin, reset}));

    WheelPolicy::follow(raw);
    const auto children = raw->children().size();
    WheelPolicy::follow(raw);  // once is enough; twice adds nothing
    EXPECT_EQ(raw->children().size(), children);
    WheelPolicy::follow(rawSpin);
    WheelPolicy::follow(reset);
    EXPECT_EQ(WheelPolicy::controlsOutsideTheRule(&root), std::vector<QWidget*>{});
}

}  // namespace
}  // namespace tolvane
