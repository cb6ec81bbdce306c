/*
 * Checks what moves in the popup: the note's fade and the growth for a long headline. Two times
 * are at work. The fade is a Qt animation that the tests pause and step by hand, while the note's
 * stay of 3 s runs on the fixture's clock and is moved by advance(). Layout tests instead show the
 * popup and call settle() before they measure, since geometry read earlier could be out of date.
 */
#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QPushButton>

#include "extension/options/line_limited_label.h"
#include "extension/options/saved_note.h"
#include "extension/options/translation_options_view.h"
#include "extension/options/translation_options_view_controller.h"
#include "options_test_support.h"
#include "platform/appkit/testing/layout_check.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/appkit/testing/reduced_motion.h"

namespace tolvane {
namespace {

class OptionsMotionTest : public OptionsFixture {
  protected:
    // Widgets need an application object, so it is created before the base fixture sets up.
    void SetUp() override {
        test_support::ensureOffscreenApplication();
        OptionsFixture::SetUp();
    }

    std::unique_ptr<TranslationOptionsViewController> popup(nlohmann::json message,
                                                            bool fromBanner = false) {
        // The view is loaded here, so callers can use optionsView() at once; the popup is neither
        // sized nor shown.
        auto controller = std::make_unique<TranslationOptionsViewController>(
            record(std::move(message)), fromBanner, services());
        controller->loadViewIfNeeded();
        return controller;
    }
    // Moving the clock is not enough: the drain runs the work queued on the main queue, so its
    // effects are there when the caller checks.
    void advance(double seconds) {
        clock->advance(seconds);
        MainQueue::drain();
    }
    static void settle() {
        // One round can post further layout requests or queue more work, for instance when a
        // taller label makes the popup grow, so the round is repeated.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            MainQueue::drain();
        }
    }
    static double opacity(const SavedNote* note) { return note->opacityEffect()->opacity(); }
};

TEST_F(OptionsMotionTest, TheSavedNoteFadesInAndOutOverAThirdOfASecond) {
    auto controller = popup({{"key", "k1"}, {"plan", "not_switched_on:it"}});
    auto* view = controller->optionsView();
    SavedNote* note = view->noteLabel();
    EXPECT_DOUBLE_EQ(opacity(note), 0.0);

    view->choiceSegments()->segment(2)->click();  // "Don't translate": saved
    QPropertyAnimation* fade = note->fade();
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    // Paused, the fade no longer follows real time, and the values below depend on
    // setCurrentTime() alone.
    fade->pause();
    EXPECT_EQ(fade->duration(), 300);
    EXPECT_EQ(note->text(), "Saved");
    fade->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(opacity(note), 0.0);
    fade->setCurrentTime(75);
    EXPECT_GT(opacity(note), 0.0);
    // 75 of 300 ms is a quarter of the way, where a linear fade would stand at exactly 0.25; a
    // slow start has to be below that. At 150 ms a symmetric curve is back at half.
    EXPECT_LT(opacity(note), 0.25) << "ease-in: slow at first";
    fade->setCurrentTime(150);
    EXPECT_NEAR(opacity(note), 0.5, 0.01);
    fade->setCurrentTime(300);
    EXPECT_DOUBLE_EQ(opacity(note), 1.0);
    fade->stop();

    // One accessible element that says the note.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(note);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Saved");
    EXPECT_EQ(accessible->childCount(), 0);

    // After its 3 s the note fades out and its text goes only at the end.
    advance(3.0);
    // The same animation object serves both directions, so the pointer fetched after the click is
    // still good. It runs forward again with opacity falling: 0.5 at 150 ms and 0 at 300 ms.
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    fade->pause();
    fade->setCurrentTime(150);
    EXPECT_NEAR(opacity(note), 0.5, 0.01);
    EXPECT_EQ(note->text(), "Saved");
    fade->resume();
    // Reaching its duration stops a Qt animation, and by then the text must be gone, though it was
    // still "Saved" at the midpoint.
    fade->setCurrentTime(300);
    EXPECT_DOUBLE_EQ(opacity(note), 0.0);
    EXPECT_EQ(note->text(), "");
}

TEST_F(OptionsMotionTest, WithoutMotionTheNoteComesAndGoesAtOnce) {
    // Declared before the popup, so it is in force while the popup is built and is destroyed after
    // it.
    test_support::ReducedMotion noMotion;
    auto controller = popup({{"key", "k1"}, {"plan", "not_switched_on:it"}});
    SavedNote* note = controller->optionsView()->noteLabel();
    controller->optionsView()->choiceSegments()->segment(2)->click();
    EXPECT_EQ(note->fade()->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(opacity(note), 1.0);
    EXPECT_EQ(note->text(), "Saved");
    // Reduced motion drops the fades but not the stay: the note still goes after 3 s.
    advance(3.0);
    EXPECT_DOUBLE_EQ(opacity(note), 0.0);
    EXPECT_EQ(note->text(), "");
}

TEST_F(OptionsMotionTest, ThePopupOpenedByTheBannerShowsItsNoteWithoutAFade) {
    auto controller = popup({{"key", "k1"}, {"plan", "not_switched_on:it"}}, true);
    SavedNote* note = controller->optionsView()->noteLabel();
    EXPECT_EQ(note->text(), "Translated");
    EXPECT_EQ(note->fade()->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(opacity(note), 1.0);
}

// A sender rule's sentence names the sender: with a long address it needs four lines. It shows
// whole, the popup grows so that the footer stays inside it, and a shorter sentence afterwards
// moves nothing back.
TEST_F(OptionsMotionTest, ALongHeadlineShowsWholeAndThePopupKeepsTheFooterInside) {
    const std::string sender =
        "notifications-and-announcements-from-the-parents-association@lists.riverside-primary-"
        "school.example.org";
    auto controller = popup({{"key", "k1"}, {"sender", sender}, {"plan", "not_switched_on:it"}});
    controller->resize(controller->preferredContentSize());
    controller->show();
    settle();
    // Taken after settling, so that growth measured later comes from the click and not from the
    // first layout.
    const int openedHeight = controller->height();
    auto* view = controller->optionsView();
    auto* footerLink = view->findChild<QPushButton*>("settingsLinkButton");

    view->senderSegments()->segment(1)->click();  // "Always translate" for this sender
    settle();
    LineLimitedLabel* headline = view->headlineLabel();
    const QString full =
        QString::fromStdString("Emails from " + sender + " will always be translated.");
    EXPECT_EQ(headline->fullText(), full);
    EXPECT_FALSE(headline->isCut()) << headline->text().toStdString();
    // heightForWidth() gives the height the wrapped text needs at the label's real width; a
    // smaller label would clip lines even with isCut() false.
    EXPECT_GE(headline->height(), headline->heightForWidth(headline->width()));
    EXPECT_TRUE(headline->toolTip().isEmpty());
    EXPECT_EQ(headline->accessibleName(), full);
    EXPECT_GT(controller->height(), openedHeight);
    // The preferred size has to follow the growth, or a host that sizes the popup by it would
    // shrink it again.
    EXPECT_EQ(controller->preferredContentSize().height(), controller->height());
    const QPoint footerAfter = footerLink->mapTo(controller.get(), QPoint());
    // Top plus height is the link's lower edge in popup coordinates, which may touch the popup's
    // bottom but not pass it.
    EXPECT_LE(footerAfter.y() + footerLink->height(), controller->height());
    EXPECT_EQ(test_support::layoutFaults(*controller), std::vector<std::string>{});

    // Back to a short sentence: nothing moves back.
    view->senderSegments()->segment(0)->click();
    settle();
    EXPECT_FALSE(headline->isCut());
    EXPECT_EQ(footerLink->mapTo(controller.get(), QPoint()), footerAfter);
}

}  // namespace
}  // namespace tolvane
