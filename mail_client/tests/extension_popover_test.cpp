// The popover that shows an extension's view beside a control of Mail's window (offscreen): it
// must leave the pointer alone, so that the first click into another program's window reaches that
// window, and still go away as a popover does.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include <gtest/gtest.h>

#include "mail_client/extension_popover.h"

namespace tolvane {
namespace {

using namespace mail_client;

// A view with a text field (it takes the keyboard) and a picker whose list opens a window of its
// own, as the options view's picker does.
class PickerView : public mailkit::ExtensionViewController {
  protected:
    void loadView() override {
        auto* layout = new QVBoxLayout(this);
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("field"));
        layout->addWidget(field);
        auto* picker = new QComboBox(this);
        picker->setObjectName(QStringLiteral("picker"));
        picker->addItems(
            {QStringLiteral("Always"), QStringLiteral("When I ask"), QStringLiteral("Never")});
        layout->addWidget(picker);
        setPreferredContentSize(QSize(300, 120));
    }
};

class ExtensionPopoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(600, 400);
        window.move(40, 40);
        auto* layout = new QVBoxLayout(&window);
        anchor = new QToolButton(&window);
        anchor->setText(QStringLiteral("Options"));
        layout->addWidget(anchor, 0, Qt::AlignLeft);
        list = new QListWidget(&window);
        list->addItems(
            {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
        layout->addWidget(list);
        QObject::connect(anchor, &QToolButton::clicked, [this] { ++anchorClicks; });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void TearDown() override {
        if (popover) popover->close();
        EXPECT_TRUE(gone());
    }

    void open() {
        popover = ExtensionPopover::show(std::make_unique<PickerView>(), anchor);
        ASSERT_TRUE(popover);
        // Not qWaitForWindowActive: a window counts as active there while its parent is.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == popover; }));
    }

    // Closed and deleted with its view, as a popover is once it goes.
    bool gone() {
        return QTest::qWaitFor([this] { return popover.isNull(); }, 2000);
    }

    template <typename T>
    T* inside(const char* name) const {
        return popover->findChild<T*>(QString::fromLatin1(name));
    }

    QWidget window;
    QToolButton* anchor = nullptr;
    QListWidget* list = nullptr;
    int anchorClicks = 0;
    QPointer<ExtensionPopover> popover;
};

TEST_F(ExtensionPopoverTest, OpensBelowItsControlWithTheKeyboardAndLeavesThePointerAlone) {
    open();
    // A pop-up window grabs the pointer on X11: the first click into another program would only
    // close it.
    EXPECT_NE(popover->windowType(), Qt::Popup);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(popover->geometry().topLeft(), anchor->mapToGlobal(QPoint(0, anchor->height())));
    EXPECT_EQ(QApplication::activeWindow(), popover.data());
    EXPECT_EQ(QApplication::focusWidget(), inside<QLineEdit>("field"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ok"));
    EXPECT_EQ(inside<QLineEdit>("field")->text(), QStringLiteral("ok"));
}

TEST_F(ExtensionPopoverTest, APressElsewhereInMailClosesItAndAPressInsideDoesNot) {
    struct Case {
        const char* what;
        std::function<void()> press;
        bool closes;
        int listRow;  // where the list stands afterwards: the press reached it or not
        int anchorClicks;
    };
    const Case cases[] = {
        {"a row of the message list",
         [this] {
             const QRect row = list->visualItemRect(list->item(1));
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
         },
         true, 1, 0},
        // The control that opened it closes it, and does not open it again at once.
        {"the control that opened it", [this] { QTest::mouseClick(anchor, Qt::LeftButton); }, true,
         -1, 0},
        {"the popover's own text field",
         [this] { QTest::mouseClick(inside<QLineEdit>("field"), Qt::LeftButton); }, false, -1, 0},
    };
    for (const Case& c : cases) {
        list->setCurrentRow(-1);
        anchorClicks = 0;
        open();
        c.press();
        if (c.closes) {
            EXPECT_TRUE(gone()) << c.what;
        } else {
            QTest::qWait(0);
            EXPECT_TRUE(popover && popover->isVisible()) << c.what;
        }
        EXPECT_EQ(list->currentRow(), c.listRow) << c.what;
        EXPECT_EQ(anchorClicks, c.anchorClicks) << c.what;
        if (popover) popover->close();
        ASSERT_TRUE(gone()) << c.what;
    }
}

TEST_F(ExtensionPopoverTest, AChoiceInThePickersListKeepsItOpen) {
    open();
    auto* picker = inside<QComboBox>("picker");
    picker->showPopup();
    QAbstractItemView* choices = picker->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(choices->window()));
    const QRect never = choices->visualRect(choices->model()->index(2, 0));
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, never.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !choices->window()->isVisible(); }, 2000));
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(picker->currentText(), QStringLiteral("Never"));
}

TEST_F(ExtensionPopoverTest, EscapeClosesItAndOtherKeysDoNot) {
    open();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::qWait(0);
    ASSERT_TRUE(popover && popover->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(gone());
}

TEST_F(ExtensionPopoverTest, ItClosesWhenMailIsNoLongerTheActiveApplication) {
    open();
    // What the platform reports when the user went to another program's window.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(gone());
}

TEST_F(ExtensionPopoverTest, ItClosesWhenAnotherOfMailsWindowsTakesTheFocus) {
    open();
    QDialog settings(&window);
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    EXPECT_TRUE(gone());
}

}  // namespace
}  // namespace tolvane
