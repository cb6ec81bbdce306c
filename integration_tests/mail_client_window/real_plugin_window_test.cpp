// The window with the real plug-in of the build tree's bundle and the real engines, offscreen.
// Nothing of the extension is linked or included: the client is pointed at the bundle folder and
// finds the plug-in there, as it finds an installed one. The plug-in keeps its process-wide
// objects once loaded, so each test expects a process of its own (as CTest runs them).
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

#include "mail_client/banner_view.h"
#include "mail_client/extension_controller.h"
#include "mail_client/extension_icon.h"
#include "mail_client/extension_popover.h"
#include "mail_client/mail_client_paths.h"
#include "mail_client/main_window.h"
#include "mail_client/message_view.h"
#include "mail_client/message_web_view.h"
#include "mail_client/testing/engine_wait.h"
#include "mail_client/testing/page_probe.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/foundation/user_defaults.h"

namespace tolvane {
namespace {

using namespace mail_client;
using mail_client::testing::waitUntil;

const QString kExtension = QStringLiteral("Tolvane.app/TolvaneExtension.appex");
const QString kSpanishHtml = QStringLiteral("01-es-huerta-html.eml");
const QString kSpanishPlain = QStringLiteral("02-es-asturias-plain.eml");
// The popup's segments for the message and for its sender, and the segments in them
// (automatic, always, never).
const QString kMessageChoices = QStringLiteral("emailChoiceSegments");
const QString kSenderChoices = QStringLiteral("senderChoiceSegments");
const QString kAlways = QStringLiteral("segment1");
const QString kNever = QStringLiteral("segment2");
// A second message from the sender of kSpanishPlain.
const QString kSameSender = QStringLiteral("06-es-same-sender.eml");

bool enginesInstalled() {
    return QFile::exists(QStringLiteral(TOLVANE_EXTENSION_RESOURCES "/lid.176.ftz")) &&
           QFile::exists(QStringLiteral("/usr/share/apertium/modes/spa-eng.mode"));
}

QByteArray demo(const QString& name) {
    QFile file(QStringLiteral(TOLVANE_SOURCE_DIR "/resources/mail/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ExtensionPopover* openPopover() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* popover = qobject_cast<ExtensionPopover*>(widget);
            popover && popover->isVisible()) {
            return popover;
        }
    }
    return nullptr;
}

// A segment of the options popup: the one named `name` in the control named `control`.
QAbstractButton* segment(QWidget* popup, const QString& control, const QString& name) {
    auto* segments = popup->findChild<QWidget*>(control);
    return segments ? segments->findChild<QAbstractButton*>(name) : nullptr;
}

bool isOptionsPopup(ExtensionPopover* popover) {
    return popover && popover->controller() &&
           popover->controller()->preferredContentSize().width() == 540 &&
           popover->controller()->findChild<QWidget*>(QStringLiteral("translationOptionsView")) &&
           segment(popover->controller(), kMessageChoices, kNever) != nullptr;
}

class RealPluginWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!enginesInstalled()) GTEST_SKIP() << "language model or apertium spa-eng missing";
        // The mail client's banner with its button, rather than the banner inside the message:
        // the user's in-email-banner switch, off, in the suite the extension reads.
        auto suite = UserDefaults::suite("Q7R2ZK5T9W.app.tolvane.mac");
        ASSERT_TRUE(suite && suite->set("TolvaneExtension.UseInEmailBanner", PropertyValue(false)));
        box = QString::fromStdString((home.root() / "box").string());
        QDir().mkpath(box);
        for (const QString& name : {kSpanishHtml, kSpanishPlain}) write(name, demo(name));
        QByteArray second = demo(kSpanishPlain);
        second.replace("Message-ID: <a81c2e90-5d1b-4c7e-9f10-3b2d77e0c412@correo.example.net>",
                       "Message-ID: <second-letter@correo.example.net>");
        write(kSameSender, second);
        controller = std::make_unique<ExtensionController>(
            QStringList{QStringLiteral(TOLVANE_APPLICATIONS_DIR)}, MailClientPaths::settingsFile());
    }

    void TearDown() override {
        while (ExtensionPopover* popover = openPopover()) popover->close();
        QApplication::processEvents();
    }

    void write(const QString& name, const QByteArray& bytes) {
        QFile file(box + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The settings onboarding leaves: Spanish and French translated automatically.
    void saveFirstSettings() {
        QProcess program;
        program.start(QStringLiteral(TOLVANE_FIRST_SETTINGS_PROGRAM), {});
        ASSERT_TRUE(program.waitForFinished(30000));
        ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }

    void open(bool ticked) {
        if (ticked) {
            QString error;
            ASSERT_TRUE(controller->setEnabled(kExtension, true, &error)) << error.toStdString();
        }
        window = std::make_unique<MainWindow>(controller.get(), box);
        window->show();
        QSignalSpy read(window.get(), &MainWindow::mailboxRead);
        ASSERT_TRUE(!window->isReadingMailbox() || read.wait(30000));
    }

    // Selects the message stored as `name` and waits until it is on screen.
    void show(const QString& name) {
        QSignalSpy presented(window.get(), &MainWindow::messagePresented);
        QTreeWidget* list = window->messageList();
        list->setCurrentItem(nullptr);
        presented.clear();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toString().endsWith(name))
                list->setCurrentItem(list->topLevelItem(i));
        }
        ASSERT_TRUE(presented.count() > 0 || presented.wait(30000)) << name.toStdString();
    }

    // Waits until `shown` holds. A translation that outlives the decode's budget is shown first
    // as it arrived (or "Translating…") and again after the reload its end asks for, so tests
    // wait for what the user ends up seeing.
    static bool eventually(const std::function<bool()>& shown) { return waitUntil(shown, 60000); }
    bool translated() const {
        return bannerShown() && bannerTitle().startsWith("Translated from Spanish") &&
               !body().contains("Ya estamos de vuelta");
    }
    bool asItArrived() const { return body().contains("Ya estamos de vuelta"); }

    ExtensionPopover* clickForPopover(QWidget* control) {
        QTest::mouseClick(control, Qt::LeftButton);
        // The caller checks what came back, so a popover that never opened fails there.
        static_cast<void>(waitUntil([] { return openPopover() != nullptr; }, 30000));
        return openPopover();
    }

    QString body() const { return window->messageView()->body()->message().body; }
    bool bannerShown() const { return window->messageView()->banner()->isVisible(); }
    QString bannerTitle() const {
        return window->messageView()->banner()->findChild<QLabel*>("bannerTitle")->text();
    }
    QPushButton* bannerButton() const {
        return window->messageView()->banner()->findChild<QPushButton*>("bannerButton");
    }

    test_support::TemporaryHome home;
    QString box;
    std::unique_ptr<ExtensionController> controller;
    std::unique_ptr<MainWindow> window;
};

TEST_F(RealPluginWindow, WithTheExtensionUntickedTheMessageShowsAsItArrived) {
    saveFirstSettings();
    open(false);
    show(kSpanishPlain);
    EXPECT_TRUE(body().contains("Ya estamos de vuelta")) << body().toStdString();
    EXPECT_FALSE(bannerShown());
    EXPECT_FALSE(window->messageView()->extensionIcon()->isVisible());
}

TEST_F(RealPluginWindow, TheSpanishMessageIsTranslatedAndTheButtonAndTheIconShowTheOptionsPopup) {
    saveFirstSettings();
    open(true);
    show(kSpanishPlain);
    ASSERT_TRUE(eventually([&] { return translated(); })) << bannerTitle().toStdString() << "\n"
                                                          << body().toStdString();
    EXPECT_TRUE(body().contains("Asturias")) << body().toStdString();
    EXPECT_EQ(bannerButton()->text(), "Options");

    EXPECT_TRUE(isOptionsPopup(clickForPopover(bannerButton())));
    openPopover()->close();
    ASSERT_TRUE(window->messageView()->extensionIcon()->isVisible());
    EXPECT_TRUE(isOptionsPopup(clickForPopover(window->messageView()->extensionIcon())));
}

// The banner inside the message, switched on by the user, as the engine lays it out: the mark, the
// sentence with its hint under it, and the close control on one row; a click on × hides it
// (through the page's own style rules, with its JavaScript off).
TEST_F(RealPluginWindow, TheInEmailBannerSitsOnOneRowAndItsCloseControlHidesIt) {
    auto suite = UserDefaults::suite("Q7R2ZK5T9W.app.tolvane.mac");
    ASSERT_TRUE(suite && suite->set("TolvaneExtension.UseInEmailBanner", PropertyValue(true)));
    saveFirstSettings();
    open(true);
    // Wide enough for the banner's row to lay out as on a reader's screen.
    window->resize(1700, 900);
    show(kSpanishHtml);
    MessageWebView& page = *window->messageView()->body();
    const QString hasBanner = QStringLiteral(
        "document.getElementById('tolvane-banner') !== null && "
        "getComputedStyle(document.getElementById('tolvane-banner')).display");
    ASSERT_TRUE(eventually([&] {
        return mail_client::testing::evaluate(page, hasBanner).toString() == "block";
    })) << body().left(400).toStdString();

    const QString row = QStringLiteral("#tolvane-banner > div");
    const QRect mark = mail_client::testing::elementBox(page, row + " > img");
    const QRect title = mail_client::testing::elementBox(page, row + " > div > div:first-child");
    const QRect hint = mail_client::testing::elementBox(page, row + " > div > div:last-child");
    const QRect close =
        mail_client::testing::elementBox(page, "#tolvane-banner .tolvane-banner-close");
    ASSERT_FALSE(mark.isEmpty() || title.isEmpty() || hint.isEmpty() || close.isEmpty());
    EXPECT_LE(mark.right(), title.left());
    EXPECT_LE(mark.right(), hint.left());
    EXPECT_LE(title.right(), close.left());
    EXPECT_LT(title.top(), mark.bottom());  // beside the mark, not under it
    EXPECT_LT(close.top(), mark.bottom());
    EXPECT_GE(hint.top(), title.bottom() - 1);  // the hint under the sentence

    mail_client::testing::click(page, close.center());
    EXPECT_TRUE(eventually(
        [&] { return mail_client::testing::evaluate(page, hasBanner).toString() == "none"; }));
}

TEST_F(RealPluginWindow, NeverForTheMessageShowsItAsItArrivedAfterTheReload) {
    saveFirstSettings();
    open(true);
    show(kSpanishPlain);
    ASSERT_TRUE(eventually([&] { return translated(); }));
    ExtensionPopover* popover = clickForPopover(bannerButton());
    ASSERT_TRUE(isOptionsPopup(popover));
    QAbstractButton* never = segment(popover->controller(), kMessageChoices, kNever);
    never->click();
    EXPECT_TRUE(eventually([&] { return asItArrived(); })) << body().toStdString();
    EXPECT_FALSE(translated());

    // The choice is kept: opened again, the message is still as it arrived.
    popover->close();
    show(kSpanishHtml);
    show(kSpanishPlain);
    EXPECT_TRUE(asItArrived());
}

// The popup left open follows Mail: the message set to Japanese, which nothing translates, and
// opened again, then set back to the detected language; once Mail's reload ends, the popup tells
// what Mail shows, not what the Japanese record foresaw.
TEST_F(RealPluginWindow, AnOpenPopupFollowsTheMessageThroughACorrectionAndBack) {
    saveFirstSettings();
    open(true);
    show(kSpanishPlain);
    ASSERT_TRUE(eventually([&] { return translated(); }));
    ExtensionPopover* popover = clickForPopover(bannerButton());
    ASSERT_TRUE(isOptionsPopup(popover));
    auto* picker = popover->controller()->findChild<QComboBox*>("languagePicker");
    ASSERT_NE(picker, nullptr);
    const int japanese = picker->findData(QStringLiteral("ja"));
    ASSERT_GT(japanese, 0);
    emit picker->activated(japanese);
    ASSERT_TRUE(eventually([&] { return asItArrived() && bannerTitle().contains("Japanese"); }))
        << bannerTitle().toStdString();
    popover->close();

    popover = clickForPopover(bannerButton());
    ASSERT_TRUE(isOptionsPopup(popover));
    picker = popover->controller()->findChild<QComboBox*>("languagePicker");
    auto* headline = popover->controller()->findChild<QLabel*>("headlineLabel");
    auto* detail = popover->controller()->findChild<QLabel*>("detailLabel");
    ASSERT_TRUE(picker && headline && detail);
    EXPECT_TRUE(headline->text().contains("Japanese")) << headline->text().toStdString();
    emit picker->activated(0);  // "Detected automatically"
    ASSERT_TRUE(eventually([&] { return translated(); })) << bannerTitle().toStdString();
    EXPECT_TRUE(eventually([&] {
        return headline->text() == "Translated from Spanish into English.";
    })) << headline->text().toStdString();
    EXPECT_TRUE(detail->text().startsWith("Detected: Spanish")) << detail->text().toStdString();
    EXPECT_EQ(openPopover(), popover);
}

TEST_F(RealPluginWindow, AlwaysForASenderTranslatesThatSendersNextMessage) {
    open(true);  // no settings yet: Spanish is translated on request only
    show(kSpanishPlain);
    ASSERT_TRUE(asItArrived()) << body().toStdString();
    ASSERT_TRUE(bannerShown());
    EXPECT_EQ(bannerButton()->text(), "Translate");

    // From the header icon, which translates nothing by itself.
    ExtensionPopover* popover = clickForPopover(window->messageView()->extensionIcon());
    ASSERT_TRUE(isOptionsPopup(popover));
    QAbstractButton* always = segment(popover->controller(), kSenderChoices, kAlways);
    ASSERT_NE(always, nullptr);
    always->click();
    EXPECT_TRUE(eventually([&] { return translated(); })) << body().toStdString();
    popover->close();

    show(kSameSender);
    EXPECT_TRUE(eventually([&] { return translated(); })) << body().toStdString();
    // Another sender's message is still offered for translation only.
    show(kSpanishHtml);
    EXPECT_TRUE(eventually([&] { return bannerShown() && bannerButton()->text() == "Translate"; }));
}

}  // namespace
}  // namespace tolvane
