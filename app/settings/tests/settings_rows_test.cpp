/*
 * Checks the small widgets that settings pages are built from, one at a time and without a store
 * or window. Each test builds a widget or layout directly, then reads its properties or finds its
 * children by object name, so those names are part of what is checked. The fixture makes sure the
 * application object exists first, because Qt widgets cannot be created without one.
 */
#include "app/settings/settings_rows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

class SettingsRowsTest : public ::testing::Test {
  protected:
    void SetUp() override { test_support::ensureOffscreenApplication(); }
};

TEST_F(SettingsRowsTest, ASenderRuleRowShowsTheAddressAsWrittenAndRemovesItsOwnRule) {
    const std::string address = "<b>news</b>@example.com";
    // The index 2 only ends the object names; the removal signal carries the address.
    SenderRuleRow row(2, address, "Don't translate", "Remove this rule");
    EXPECT_EQ(row.objectName(), "senderRule2");
    auto* shown = row.findChild<QLabel*>("senderRuleAddress2");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text().toStdString(), address);
    EXPECT_EQ(shown->textFormat(), Qt::PlainText) << "a sender's markup is shown, never obeyed";
    auto* remove = row.findChild<QToolButton*>("senderRuleRemove2");
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->toolTip(), "Remove this rule");
    std::vector<std::string> removed;
    QObject::connect(&row, &SenderRuleRow::removeClicked,
                     [&](const std::string& a) { removed.push_back(a); });
    // The lambda is connected directly, so it has run by the time click() returns.
    remove->click();
    EXPECT_EQ(removed, std::vector<std::string>{address});
}

TEST_F(SettingsRowsTest, AValueRowPutsTheTitleLeftAndTheValueRight) {
    QWidget holder;
    auto* value = new QLabel("12 MB");
    auto* row = SettingsRows::valueRow("Translated emails on disk", value);
    // The holder takes over the layout and reparents both labels, so all are deleted with it.
    holder.setLayout(row);
    ASSERT_EQ(row->count(), 3);
    auto* title = qobject_cast<QLabel*>(row->itemAt(0)->widget());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Translated emails on disk");
    EXPECT_TRUE(row->itemAt(1)->spacerItem()) << "the stretch between them";
    EXPECT_EQ(row->itemAt(2)->widget(), value);
}

TEST_F(SettingsRowsTest, ClearingTakesEveryRowOutAndDeletesItsWidgetsLater) {
    QWidget holder;
    auto* rows = new QVBoxLayout(&holder);
    // A QPointer becomes null when its object is destroyed, which tells a hidden label from a
    // deleted one.
    QPointer<QLabel> top = new QLabel("top");
    rows->addWidget(top);
    QPointer<QLabel> nested = new QLabel("nested");
    // This label sits one layout deeper, so clearing only the direct widgets would miss it.
    rows->addLayout(SettingsRows::valueRow("title", nested));
    SettingsRows::clear(rows);
    EXPECT_EQ(rows->count(), 0);
    ASSERT_TRUE(top && nested) << "a click that led here may still be running";
    EXPECT_TRUE(top->isHidden());
    EXPECT_TRUE(nested->isHidden());
    // No event loop runs here, so the pending deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(top);
    EXPECT_FALSE(nested);
}

TEST_F(SettingsRowsTest, ALinkButtonIsFlatWithAPointingHand) {
    // The button gets no parent, so the test owns it.
    const std::unique_ptr<QPushButton> link(
        SettingsRows::linkButton("Send Feedback", "sendFeedbackLink"));
    EXPECT_EQ(link->objectName(), "sendFeedbackLink");
    EXPECT_TRUE(link->isFlat());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link->styleSheet().contains("border: none"));
}

}  // namespace
}  // namespace tolvane
