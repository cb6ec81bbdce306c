// What Mail reports of its window to the application over the control socket (offscreen).
#include "mail_client/window_report.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using namespace mail_client;

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

TEST(WindowReportTest, MailsOwnDialogInFrontCountsAsMailInFront) {
    QMainWindow window;
    window.resize(600, 400);
    window.move(40, 50);
    InstanceProtocol::Info info;
    describeWindow(window, info);
    EXPECT_FALSE(info.frontmost);
    EXPECT_FALSE(info.frame) << "no frame while the window is hidden";

    window.show();
    window.activateWindow();
    settle();
    describeWindow(window, info);
    EXPECT_TRUE(info.frontmost);
    ASSERT_TRUE(info.frame);
    EXPECT_EQ(info.frame->width, window.frameGeometry().width());

    // Mail → Settings…: the dialog has the focus, and the user is still in Mail.
    QDialog settings(&window);
    settings.show();
    settings.activateWindow();
    settle();
    ASSERT_EQ(QApplication::activeWindow(), &settings);
    describeWindow(window, info);
    EXPECT_TRUE(info.frontmost);
    ASSERT_TRUE(info.frame);

    settings.hide();
    window.hide();
    settle();
    describeWindow(window, info);
    EXPECT_FALSE(info.frontmost);
    EXPECT_FALSE(info.frame);
}

}  // namespace
}  // namespace tolvane
