/*
 * Drives the options popup through its real widgets on an offscreen application and checks what
 * each click leaves behind: the stored choices, the settings file, the requested reloads and the
 * texts on screen. A test builds a message record, opens a controller on it, and clicks; the model
 * saves, asks for a reload and tells its observers, and the view is then read back. The popups of
 * one test share the fixture's stores and its lists of reloads, notifications and opened links, so
 * the expected counts add up over the whole test. Time stands still until a test moves the clock,
 * and deferred work runs only when the main queue is drained.
 */
#include "extension/options/translation_options_view_controller.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <cmath>
#include <limits>

#include "extension/options/copy_diagnostics_button.h"
#include "extension/options/options_popup_size.h"
#include "extension/options/options_texts.h"
#include "extension/options/saved_note.h"
#include "extension/options/translation_options_view.h"
#include "options_test_support.h"
#include "platform/appkit/catalogue_translations.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/appkit/testing/visible_texts.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/testing/file_modes_count.h"
#include "platform/foundation/testing/file_size_limit.h"

namespace tolvane {
namespace {

using Choice = TranslationOptionsModel::Choice;
using LanguageMode = TranslationSettings::LanguageMode;
using Mode = TranslationOverride::Mode;
using Primary = TranslationOptionsView::PrimaryAction;

class OptionsPopupTest : public OptionsFixture {
  protected:
    // Qt needs an application object before the first widget is made, so this comes ahead of
    // everything else in the set-up.
    void SetUp() override {
        test_support::ensureOffscreenApplication();
        OptionsFixture::SetUp();
    }

    // The JSON becomes the message part of a full record, and the view is loaded here because the
    // tests reach into its widgets at once. With fromBanner true, opening the popup can itself be
    // a choice; with false it only shows the message's state. The caller owns the controller, and
    // destroying it closes the popup.
    std::unique_ptr<TranslationOptionsViewController> popup(nlohmann::json message,
                                                            bool fromBanner = false) {
        auto controller = std::make_unique<TranslationOptionsViewController>(
            record(std::move(message)), fromBanner, services());
        controller->loadViewIfNeeded();
        return controller;
    }

    // Lets the layouts, the posted events and the main queue run until the popup has settled.
    static void settle() {
        // One round is not enough: a layout pass can post events or queue blocks that change a
        // text or a height, which then asks for another layout. Heights read before that has died
        // down would be those of a passing state.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            MainQueue::drain();
        }
    }

    // Lets the clock's timers and the main queue run.
    void advance(double seconds) {
        // The model's timer callbacks only post a block to the main queue, so moving the clock
        // without draining would change nothing. The next check of the settings file is scheduled
        // from inside that block, counted from the new time, so a single call runs one check
        // however many seconds it skips; tests that need several checks call this several times.
        clock->advance(seconds);
        MainQueue::drain();
    }

    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with its own expectations after the failure is recorded.
    static void clickSegment(SegmentedControl* control, int index) {
        ASSERT_NE(control, nullptr);
        ASSERT_NE(control->segment(index), nullptr);
        control->segment(index)->click();
    }
};

// Small and large measurements are held between 220 and 700, and one inside the bounds gets a
// little room on top: 300.2 becomes 305, not just 301. Infinity and NaN take a fixed 360; NaN
// needs a case of its own because it compares false with both bounds.
TEST(OptionsPopupSizeTest, HeightFromMeasurement) {
    EXPECT_EQ(OptionsPopupSize::height(150), 220);
    EXPECT_EQ(OptionsPopupSize::height(1000), 700);
    EXPECT_EQ(OptionsPopupSize::height(300.2), 305);
    EXPECT_EQ(OptionsPopupSize::height(std::numeric_limits<double>::infinity()), 360);
    EXPECT_EQ(OptionsPopupSize::height(std::nan("")), 360);
}

TEST_F(OptionsPopupTest, ControllerIs540WideWithABoundedHeightAndLogsIt) {
    struct Case {
        double measured;
        int height;
        const char* line;
    };
    const Case cases[] = {
        {150.0, 220, "Options popup size 540x220 (measured 150.000000)"},
        {1000.0, 700, "Options popup size 540x700 (measured 1000.000000)"},
        {300.2, 305, "Options popup size 540x305 (measured 300.200000)"},
        {std::nan(""), 360, "Options popup size 540x360 (measured nan)"},
        {std::numeric_limits<double>::infinity(), 360, "Options popup size 540x360 (measured inf)"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the lines of earlier cases out, so exactly one size
        // line must come from this controller.
        LogCapture log;
        // The last argument stands in for the real measurement, which lets the table feed in
        // values that no layout would give, such as NaN.
        TranslationOptionsViewController controller(record({{"key", "k"}}), false, services(),
                                                    [&](QWidget& view, int width) {
                                                        EXPECT_EQ(width, 540);
                                                        // The view must already have its final width when it
                                                        // is measured, since the height of wrapped text
                                                        // depends on it.
                                                        EXPECT_EQ(view.width(), 540);
                                                        return c.measured;
                                                    });
        controller.loadViewIfNeeded();
        EXPECT_EQ(controller.preferredContentSize(), QSize(540, c.height)) << c.line;
        auto lines = log.matching("Options popup size");
        ASSERT_EQ(lines.size(), 1u) << c.line;
        // The line gives the bounded size and the raw measurement side by side: 1000 is logged as
        // 540x700 with 1000.000000 kept, so a log shows when a bound was applied.
        EXPECT_EQ(lines[0].message, c.line);
        EXPECT_EQ(lines[0].category, "OptionsPopup");
        EXPECT_EQ(lines[0].level, LogLevel::defaultLevel);
    }
    // The real measurement of a full popup lies within the bounds.
    auto real = popup({{"key", "k"}, {"sender", "ann@example.org"}, {"plan", "translate:es"}});
    EXPECT_EQ(real->preferredContentSize().width(), 540);
    // The real height depends on the fonts of the system, so only the bounds can be checked here.
    EXPECT_GE(real->preferredContentSize().height(), 220);
    EXPECT_LE(real->preferredContentSize().height(), 700);
}

TEST_F(OptionsPopupTest, BannerTranslateButtonTranslatesAtOnce) {
    // After a save the model drops the cached result under the signature of the override then in
    // force, which will be "always". The result is therefore stored while that override stands,
    // and the override is cleared again so that the message opens with no choice made.
    emails->set(TranslationOverride{Mode::always, std::nullopt, clock->now()}, "k1");
    storeResult("k1", "k1", std::nullopt);
    emails->set(std::nullopt, "k1");

    // The message is untranslated, has a key and has no override, so its banner offered to
    // translate; opening from that banner makes the choice without another click.
    auto controller = popup({{"key", "k1"}, {"plan", "not_switched_on:it"}}, true);
    auto entry = emails->lookup("k1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->mode, Mode::always);
    // Comparing the whole list checks two things: the reason handed over is "options", and opening
    // asked for one reload, not two.
    EXPECT_EQ(reloads, std::vector<std::string>{"options"});
    EXPECT_FALSE(hasResult("k1", "k1", std::nullopt));
    auto* view = controller->optionsView();
    // This text stands only if the model also expects the message to be shown translated;
    // otherwise a save that reached its store reads "Saved" instead.
    EXPECT_EQ(view->noteLabel()->text(), "Translated");
    EXPECT_EQ(view->primaryAction(), Primary::showOriginal);
    EXPECT_EQ(view->choiceSegments()->selectedSegment(), 1);
}

TEST_F(OptionsPopupTest, BannerOptionsButtonAndHeaderIconChangeNothing) {
    // A translated message has no translate offer in its banner, so the same fromBanner flag must
    // not save anything here. The second popup is the reverse: an offer could stand, but the popup
    // was opened from the icon.
    auto translated = popup({{"key", "k1"}, {"plan", "translate:es"}, {"translated", true}}, true);
    auto fromIcon = popup({{"key", "k2"}, {"plan", "not_switched_on:it"}}, false);
    EXPECT_EQ(emails->count(), 0u);
    EXPECT_TRUE(reloads.empty());
    EXPECT_EQ(translated->optionsView()->toggleButton()->text(), "Show Original");
    EXPECT_EQ(fromIcon->optionsView()->toggleButton()->text(), "Translate This Email");
    EXPECT_TRUE(fromIcon->optionsView()->noteLabel()->text().isEmpty());
}

TEST_F(OptionsPopupTest, ClickingThroughThePopupSavesEachChoiceAndReloads) {
    auto controller =
        popup({{"key", "k1"}, {"sender", "ann@example.org"}, {"plan", "not_switched_on:it"}});
    auto* view = controller->optionsView();

    clickSegment(view->choiceSegments(), 2);  // "Don't translate"
    // Segments 0, 1 and 2 stand for automatic, always and never, in that order.
    EXPECT_EQ(emails->lookup("k1")->mode, Mode::never);
    EXPECT_EQ(view->noteLabel()->text(), "Saved");
    EXPECT_EQ(view->headlineLabel()->text(), "You chose not to translate this email.");
    EXPECT_EQ(reloads.size(), 1u);

    clickSegment(view->choiceSegments(), 2);  // the same segment again saves nothing
    EXPECT_EQ(reloads.size(), 1u);

    // Going back to automatic leaves neither a mode nor a language to keep, and the store then has
    // no entry for the key. The step also matters for the sender rule below: the headline speaks
    // of the sender only while the email's own choice is automatic.
    clickSegment(view->choiceSegments(), 0);
    EXPECT_EQ(emails->lookup("k1"), std::nullopt);
    clickSegment(view->senderSegments(), 1);  // "Always translate"
    EXPECT_EQ(senders->lookup("ann@example.org")->mode, Mode::always);
    EXPECT_EQ(view->headlineLabel()->text(),
              "Emails from ann@example.org will always be translated.");
    EXPECT_EQ(view->primaryAction(), Primary::showOriginal);

    // Read just before the click, so the later comparison shows that saving one language mode
    // raises the version by exactly one.
    const auto before = settings().version;
    ASSERT_FALSE(view->languageSegments()->isHidden());
    clickSegment(view->languageSegments(), 2);  // "Never translate"
    EXPECT_EQ(settings().mode("it"), LanguageMode::never);
    EXPECT_EQ(settings().version, before + 1);
    // Only the language mode lives in the settings, so four saved choices post a single change
    // notification.
    EXPECT_EQ(posted, std::vector<std::string>{TranslationSettings::changedNotification});
    // The four saves are never, automatic, the sender rule and the language mode; the repeated
    // click adds none. Each of them also removes one cached result, so that the reload decodes the
    // message afresh.
    EXPECT_EQ(reloads, std::vector<std::string>(4, "options"));
    EXPECT_EQ(removed.size(), 4u);
}

TEST_F(OptionsPopupTest, WithASettingsFileThatCannotBeReadNoModeIsShownAndNoFailureIsChecked) {
    const auto file = defaults->path();
    std::filesystem::remove(file);
    // The JSON stops before its value, so the file exists and can be opened but cannot be parsed.
    std::ofstream(file) << "{\"TolvaneTranslation.Settings\": ";
    auto controller =
        popup({{"key", "k1"}, {"sender", "ana@example.es"}, {"plan", "not_switched_on:es"}});
    auto* view = controller->optionsView();
    auto* note = view->settingsNoteLabel();
    ASSERT_TRUE(note->isVisibleTo(view));
    EXPECT_TRUE(note->text().startsWith("Tolvane can't read its settings"))
        << note->text().toStdString();
    ASSERT_FALSE(view->languageSegments()->isHidden());
    // No segment is selected, even though the defaults would give a mode: showing it would pass it
    // off as something the user had chosen.
    EXPECT_EQ(view->languageSegments()->selectedSegment(), -1);

    // With the stored mode unknown, a click counts as a choice even when it equals the mode the
    // defaults give. The save fails, and the row goes back to showing nothing as made.
    clickSegment(view->languageSegments(), 0);  // "Always translate"
    EXPECT_EQ(view->languageSegments()->selectedSegment(), -1);
    EXPECT_EQ(view->noteLabel()->text(), "Couldn't save this change.");
    EXPECT_EQ(view->noteLabel()->kind(), SavedNote::Kind::failed);
    // Other parts of the program reload their settings on this notification, so a write that
    // failed must not send it.
    EXPECT_TRUE(posted.empty());

    // A choice kept in a file of its own is saved, and checked.
    clickSegment(view->choiceSegments(), 1);
    // The refused language mode was put back after its failure, so this save does not try it again
    // and has only the email's own entry to write. That is why it can succeed while the settings
    // file is still broken.
    EXPECT_EQ(view->noteLabel()->text(), "Saved");
    EXPECT_EQ(view->noteLabel()->kind(), SavedNote::Kind::saved);
    EXPECT_EQ(view->languageSegments()->selectedSegment(), -1);
}

// Rights taken away from the settings file while the popup is open, with no choice made (chmod
// 000, for a user whose rights count): within one of its 2 s checks the popup says the settings
// can't be read and shows no language mode as made, as the settings window does within its sync;
// the headline stays the record's, as the message was decoded while the file read. Once the file
// reads again the note goes with its room and the mode stored is shown.
TEST_F(OptionsPopupTest, ASettingsFileThatStopsReadingWhileThePopupIsOpenIsToldWithinACheck) {
    const auto file = defaults->path();
    auto controller = popup({{"key", "k1"},
                             {"sender", "ana@example.es"},
                             {"plan", "translate:es"},
                             {"translated", true}});
    auto* view = controller->optionsView();
    // The window gets a fixed height, as a popover would give it, so a later change of its height
    // can only come from the popup following its own content.
    controller->setFixedSize(controller->preferredContentSize());
    controller->show();
    settle();
    const int openedHeight = controller->preferredContentSize().height();
    const QString headline = view->headlineLabel()->text();
    auto* note = view->settingsNoteLabel();
    ASSERT_FALSE(note->isVisibleTo(view));
    ASSERT_EQ(view->languageSegments()->selectedSegment(), 0);  // Spanish: always, in the file

    test_support::FileModesCount::letThrough(home.root(), file);
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    {
        // File modes do not stop root from reading, so the checks run inside this scope, where
        // they count. Where the switch is refused the test is skipped, since it would otherwise
        // prove nothing.
        test_support::FileModesCount asUser;
        if (!asUser.active()) GTEST_SKIP() << "root may not change its file-system user here";
        // The first check finds the file unreadable and raises the note; the second finds it still
        // unreadable and must leave the note standing.
        for (int i = 0; i < 2; ++i) {
            advance(TranslationOptionsModel::settingsCheckSeconds);
            settle();
        }
    }
    ASSERT_TRUE(note->isVisibleTo(view));
    EXPECT_EQ(note->text(),
              "Tolvane can't read its settings, so a choice for a language can't be saved. "
              "Tolvane Settings\u2026 says why.");
    EXPECT_EQ(view->languageSegments()->selectedSegment(), -1);
    EXPECT_EQ(view->headlineLabel()->text(), headline);
    EXPECT_GT(controller->preferredContentSize().height(), openedHeight);
    // The new preferred height must also reach the window on screen, or the note would be cut off.
    EXPECT_EQ(controller->height(), controller->preferredContentSize().height());

    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    test_support::FileModesCount::letThrough(home.root(), file);
    {
        test_support::FileModesCount asUser;
        // One check is enough: the file reads, so the settings are loaded again, the problem is
        // dropped and the stored mode returns to the row.
        advance(TranslationOptionsModel::settingsCheckSeconds);
        settle();
    }
    EXPECT_FALSE(note->isVisibleTo(view));
    EXPECT_EQ(view->languageSegments()->selectedSegment(), 0);
    EXPECT_EQ(controller->preferredContentSize().height(), openedHeight);
    // The checks only read the file and redraw the popup. They save nothing, so they must not make
    // Mail decode the message again.
    EXPECT_TRUE(reloads.empty());
}

// A language mode that a settings file that reads refused (a full disk, here a file-size limit):
// the header tells the reason for as long as the file cannot be written, through Mail's reload
// that the choice asked for and the popup's checks of the file, and once it can be written again
// the reason goes and the popup closes up to the size it had before, with no band left.
TEST_F(OptionsPopupTest, ARefusedLanguageModeIsToldWhileTheFileRefusesAndItsRoomGoesWithIt) {
    const nlohmann::json message = {
        {"key", "k1"}, {"sender", "ana@example.es"}, {"plan", "not_switched_on:es"}};
    auto controller = popup(message);
    auto* view = controller->optionsView();
    // Sized as Mail's popover sizes it.
    controller->setFixedSize(controller->preferredContentSize());
    controller->show();
    settle();
    // The choices are saved once, each followed by Mail's reload: the header has taken the room
    // of every sentence it will show below.
    const std::string bytes = record(message);
    for (int segment : {1, 2}) {  // "When I ask", then "Never translate"
        clickSegment(view->languageSegments(), segment);
        settle();
        controller->messageReloaded(mailkit::Data(bytes.begin(), bytes.end()));
        settle();
    }
    ASSERT_EQ(settings().mode("es"), LanguageMode::never);
    // Taken after the header has shown its sentences, so that any growth from here on is the room
    // of the refusal note alone.
    const int savedHeight = controller->preferredContentSize().height();
    const int savedHint = view->sizeHint().height();
    ASSERT_EQ(controller->height(), savedHeight);
    auto* note = view->settingsNoteLabel();
    ASSERT_FALSE(note->isVisibleTo(view));
    auto reasonShown = [&] {
        return note->isVisibleTo(view) && note->text().startsWith(
                                              "Tolvane couldn't save this "
                                              "choice:");
    };

    // From here writes past the limit fail while reading still works. This is the other kind of
    // settings problem: the stored mode stays known, and the note gives the reason for the refused
    // write instead of saying that the settings can't be read.
    test_support::FileSizeLimit full;
    clickSegment(view->languageSegments(), 1);  // "When I ask"
    settle();
    ASSERT_TRUE(reasonShown()) << note->text().toStdString();
    EXPECT_TRUE(note->text().contains("File too large")) << note->text().toStdString();
    EXPECT_EQ(view->noteLabel()->kind(), SavedNote::Kind::failed);
    EXPECT_GT(controller->preferredContentSize().height(), savedHeight);
    EXPECT_EQ(controller->height(), controller->preferredContentSize().height());
    // Two saves and the refused one: a reload is asked for even when the write failed.
    ASSERT_EQ(reloads.size(), 3u);

    // Mail's reload ends, and the checks come and go: the file still refuses.
    controller->messageReloaded(mailkit::Data(bytes.begin(), bytes.end()));
    // Following the reload loads everything again, and a file that reads would count as having no
    // problem. The model then asks whether a write would still be refused and keeps the reason if
    // so; without that the note would vanish a moment after the click.
    settle();
    EXPECT_TRUE(reasonShown());
    // Each check compares the present reason with the one shown and changes nothing while they
    // agree, so the note must outlive any number of them.
    for (int i = 0; i < 3; ++i) {
        advance(TranslationOptionsModel::settingsCheckSeconds);
        settle();
        EXPECT_TRUE(reasonShown()) << i;
    }

    // The file can be written again: within one check the reason goes and the popup closes up.
    full.lift();
    // The write status is good again, so this check clears the problem. It does not save the
    // refused mode afterwards: the row shows the stored one, and the user has to choose again.
    advance(TranslationOptionsModel::settingsCheckSeconds);
    settle();
    EXPECT_FALSE(note->isVisibleTo(view)) << note->text().toStdString();
    EXPECT_EQ(controller->preferredContentSize().height(), savedHeight);
    EXPECT_EQ(controller->height(), savedHeight);
    // The size hint is compared as well, because a layout could keep an empty band for the hidden
    // note even when the window's height is right.
    EXPECT_EQ(view->sizeHint().height(), savedHint);
    EXPECT_EQ(view->languageSegments()->selectedSegment(), 2);  // the mode stored
    EXPECT_EQ(settings().mode("es"), LanguageMode::never);
}

TEST_F(OptionsPopupTest, TranslateThisEmailAndBack) {
    auto controller = popup({{"key", "k1"}, {"plan", "not_switched_on:it"}});
    auto* view = controller->optionsView();
    auto* toggle = view->toggleButton();
    ASSERT_EQ(toggle->text(), "Translate This Email");
    EXPECT_TRUE(toggle->isDefault());
    // The question is asked only while the popup shows what the decode did; once a choice is made
    // here it no longer fits, and it hides after the click.
    EXPECT_FALSE(view->findChild<QLabel*>("whyNotTranslatedLabel")->isHidden());
    toggle->click();
    EXPECT_EQ(emails->lookup("k1")->mode, Mode::always);
    EXPECT_EQ(toggle->text(), "Show Original");
    EXPECT_EQ(view->choiceSegments()->selectedSegment(), 1);
    EXPECT_TRUE(view->findChild<QLabel*>("whyNotTranslatedLabel")->isHidden());
    // Going back saves automatic, not never: the plan leaves Italian untranslated until asked, so
    // removing the email's entry is enough to show the original.
    toggle->click();
    EXPECT_EQ(emails->lookup("k1"), std::nullopt);
    EXPECT_EQ(toggle->text(), "Translate This Email");
    EXPECT_EQ(reloads.size(), 2u);
}

TEST_F(OptionsPopupTest, ReturnTranslatesOnlyWhileTranslateIsOffered) {
    auto controller = popup({{"key", "k1"}, {"plan", "not_switched_on:it"}});
    controller->show();
    QApplication::setActiveWindow(controller.get());
    // Focus is put on a segment and not on the main button, so the Return key has to reach the
    // default button from elsewhere in the popup. The window is made active first because
    // focusWidget gives null without an active window.
    controller->optionsView()->choiceSegments()->segment(0)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(emails->lookup("k1")->mode, Mode::always);
    EXPECT_EQ(controller->optionsView()->primaryAction(), Primary::showOriginal);
    // Now "Show Original" is offered: Return does not turn the message back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(emails->lookup("k1")->mode, Mode::always);
    // A single reload confirms that the second Return saved nothing at all.
    EXPECT_EQ(reloads.size(), 1u);
}

TEST_F(OptionsPopupTest, LanguagePickerCorrectsTheLanguage) {
    auto controller = popup({{"key", "k1"}, {"plan", "unsupported:xx"}});
    auto* view = controller->optionsView();
    auto* picker = view->languagePicker();
    EXPECT_EQ(picker->currentIndex(), 0);  // "Detected automatically"
    EXPECT_EQ(picker->itemText(0), "Detected automatically");
    // An unsupported language gives the popup no language to set a mode for, so the row stays
    // hidden until the user corrects the detection.
    EXPECT_TRUE(view->languageSegments()->isHidden());
    // The entries are sorted by their displayed names, so the position is looked up by the code
    // each entry carries; findData gives -1 when there is none.
    const int spanish = picker->findData(QString("es"));
    ASSERT_GT(spanish, 1);
    EXPECT_EQ(picker->itemText(spanish).toStdString(), name("es"));
    const auto before = settings();
    // Setting the index from code does not send this signal, so it is sent by hand, as a pick by
    // the user would.
    picker->activated(spanish);  // the user's pick
    auto entry = emails->lookup("k1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->language, "es");
    // Only the language is corrected. The mode stays empty, so the automatic rules go on deciding,
    // now for Spanish.
    EXPECT_EQ(entry->mode, std::nullopt);
    // After a correction the row takes the mode stored for the new language and counts it as
    // already saved, so showing it must not write it back to the settings.
    EXPECT_EQ(settings(), before);
    EXPECT_FALSE(view->languageSegments()->isHidden());
    EXPECT_EQ(view->findChild<QLabel*>("languageModeLabel")->text().toStdString(),
              name("es") + " emails:");
    EXPECT_EQ(view->languageSegments()->selectedSegment(),
              0);  // Spanish is translated automatically
    // The record has neither a detected language nor a score, and without both there is no detail
    // line, even with a language set by hand.
    EXPECT_TRUE(view->detailLabel()->isHidden());
}

// The popup left open after a correction: the message was set to Japanese, which nothing
// translates, then back to the detected language. Until Mail's reload ends the popup can only go
// by the record it opened with; then it tells what the new decode did.
TEST_F(OptionsPopupTest, AnOpenPopupFollowsTheOutcomeOfMailsReload) {
    // The stored entry and the record must agree on Japanese, as they would after a decode that
    // had followed the correction.
    ASSERT_TRUE(emails->set(TranslationOverride{std::nullopt, "ja", clock->now()}, "k1"));
    auto controller = popup({{"key", "k1"},
                             {"sender", "ana@example.org"},
                             {"plan", "unsupported:ja"},
                             {"language", "ja"},
                             {"score", 1.0}});
    auto* view = controller->optionsView();
    auto* picker = view->languagePicker();
    ASSERT_EQ(picker->currentIndex(), picker->findData(QString("ja")));
    picker->activated(0);  // "Detected automatically"
    ASSERT_EQ(emails->lookup("k1"), std::nullopt);
    ASSERT_EQ(reloads.size(), 1u);

    // The score shows the rounding in the detail line: 0.994 times 100 is 99.4, which is told as
    // 99%.
    const nlohmann::json spanish = {{"key", "k1"},
                                    {"sender", "ana@example.org"},
                                    {"plan", "translate:es"},
                                    {"language", "es"},
                                    {"score", 0.994},
                                    {"translated", true}};
    struct Case {
        const char* name;
        nlohmann::json message;
        std::string headline;
        std::string detail;
        Primary primary;
    };
    // The first case takes its expected texts from the popup itself, before any reload is
    // delivered. Its key is k2, so the popup opened on k1 must ignore it; the second has the right
    // key and is followed.
    const Case cases[] = {
        // A record of another message leaves the popup as it was.
        {"another message",
         {{"key", "k2"}, {"plan", "translate:es"}, {"language", "es"}, {"translated", true}},
         view->headlineLabel()->text().toStdString(),
         view->detailLabel()->text().toStdString(),
         view->primaryAction()},
        {"translated from Spanish", spanish,
         "Translated from " + name("es") + " into " + name("en") + ".",
         "Detected: " + name("es") + ", 99% sure", Primary::showOriginal},
    };
    for (const Case& c : cases) {
        const std::string bytes = record(c.message);
        controller->messageReloaded(mailkit::Data(bytes.begin(), bytes.end()));
        EXPECT_EQ(view->headlineLabel()->text().toStdString(), c.headline) << c.name;
        EXPECT_EQ(view->detailLabel()->text().toStdString(), c.detail) << c.name;
        EXPECT_EQ(view->primaryAction(), c.primary) << c.name;
        EXPECT_EQ(picker->currentIndex(), 0) << c.name;
    }
    EXPECT_NE(view->findChild<QPlainTextEdit*>("detailsText")->toPlainText().indexOf("es"), -1);
    EXPECT_TRUE(view->findChild<QLabel*>("whyNotTranslatedLabel")->isHidden());
    EXPECT_EQ(reloads.size(), 1u);  // following a reload asks for none

    // From then on a choice foresees from the new record: "Don't translate" shows the original.
    clickSegment(view->choiceSegments(), 2);
    EXPECT_EQ(view->headlineLabel()->text(), "You chose not to translate this email.");
    // The saved "never" makes the expected result the original, while Spanish can still be
    // translated, so the button turns to offering the translation.
    EXPECT_EQ(view->primaryAction(), Primary::translate);
}

TEST_F(OptionsPopupTest, DownloadOfferAndSettingsLinkOpenTheApplication) {
    auto codes = TranslationSettings::translatableLanguages("en");
    // The base language has nothing to be translated into, so it can't serve as the example of a
    // missing download.
    std::erase(codes, "en");
    ASSERT_FALSE(codes.empty());
    const std::string code = codes.front();
    auto controller = popup({{"key", "k1"}, {"plan", "translate:" + code}});
    auto* view = controller->optionsView();
    // The offer wins over "Translate This Email".
    ASSERT_EQ(view->primaryAction(), Primary::download);
    EXPECT_EQ(view->toggleButton()->text().toStdString(),
              "Download " + name(code) + " in Tolvane…");
    view->toggleButton()->click();
    view->findChild<QPushButton*>("settingsLinkButton")->click();
    // The download link carries the language code and the footer link carries nothing, in the
    // order of the clicks.
    EXPECT_EQ(
        workspace->openedURLs,
        (std::vector<std::string>{"tolvane://settings?download=" + code, "tolvane://settings"}));
    EXPECT_TRUE(reloads.empty());

    // A code from the message that is not a translatable one never reaches the opener.
    auto odd = popup({{"key", "k2"}, {"plan", "translate:de&x=1"}});
    // The button is still offered, as the plan names some language. The code is tested when the
    // button is clicked: one with "&x=1" in it would add a parameter of its own to the link, so
    // the count of opened links stays at two.
    ASSERT_EQ(odd->optionsView()->primaryAction(), Primary::download);
    odd->optionsView()->toggleButton()->click();
    EXPECT_EQ(workspace->openedURLs.size(), 2u);
}

TEST_F(OptionsPopupTest, RowsFollowWhatTheRecordKnows) {
    struct Case {
        const char* name;
        nlohmann::json message;
        bool choices;
        bool sender;
        bool languageMode;
        Primary primary;
        bool asksWhy;
    };
    // Without a key nothing can be stored, so every choice goes, but a download needs no key and
    // is still offered. Without a usable language only the language mode and the translate button
    // go; the choices for the email and its sender remain.
    const Case cases[] = {
        {"no key", {{"plan", "not_switched_on:it"}}, false, false, false, Primary::none, false},
        {"no key, download",
         {{"plan", "translate:es"}},
         false,
         false,
         false,
         Primary::download,
         false},
        {"no sender",
         {{"key", "k"}, {"plan", "not_switched_on:it"}},
         true,
         false,
         true,
         Primary::translate,
         true},
        {"no language",
         {{"key", "k"}, {"sender", "a@b.example"}, {"plan", "no_language"}},
         true,
         true,
         false,
         Primary::none,
         true},
        {"translated",
         {{"key", "k"}, {"sender", "a@b.example"}, {"plan", "translate:es"}, {"translated", true}},
         true,
         true,
         true,
         Primary::showOriginal,
         false},
    };
    for (const auto& c : cases) {
        auto controller = popup(c.message);
        auto* view = controller->optionsView();
        // The popup is not on screen in this test, so isVisible would be false for every widget.
        // isVisibleTo tells whether the widget would show once the view does, hidden parents
        // included.
        auto shown = [view](QWidget* widget) { return widget->isVisibleTo(view); };
        EXPECT_EQ(shown(view->findChild<QWidget*>("choiceBlock")), c.choices) << c.name;
        EXPECT_EQ(shown(view->senderSegments()), c.sender) << c.name;
        EXPECT_EQ(shown(view->findChild<QLabel*>("senderAddressLabel")), c.sender) << c.name;
        EXPECT_EQ(shown(view->languageSegments()), c.languageMode) << c.name;
        EXPECT_EQ(shown(view->languagePicker()), c.choices) << c.name;
        EXPECT_EQ(view->primaryAction(), c.primary) << c.name;
        EXPECT_EQ(shown(view->toggleButton()), c.primary != Primary::none) << c.name;
        EXPECT_EQ(shown(view->findChild<QLabel*>("whyNotTranslatedLabel")), c.asksWhy) << c.name;
    }
}

// Marks every text the catalogue is asked for: a text shown unmarked skipped the catalogue.
class MarkingTranslator final : public QTranslator {
  public:
    QString translate(const char*, const char* source, const char*, int) const override {
        return QStringLiteral("[qt] ") + QString::fromUtf8(source);
    }
    // A translator with no file loaded counts as empty, and installTranslator reports failure for
    // an empty one.
    bool isEmpty() const override { return false; }
};

TEST_F(OptionsPopupTest, EveryTextComesFromTheCatalogue) {
    CatalogueTranslations::install();  // as every program does at start, before any marking
    MarkingTranslator translator;
    // Qt asks the translator installed last first, so the marks win over the catalogue's own
    // wording.
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    auto controller =
        popup({{"key", "k1"}, {"sender", "a@b.example"}, {"plan", "not_switched_on:it"}});
    auto* view = controller->optionsView();
    // The texts set while the popup was built keep their marks; the popup built at the end of the
    // test must come without them.
    QCoreApplication::removeTranslator(&translator);
    struct Case {
        const char* name;
        QString shown;
        const char* key;
    };
    const Case cases[] = {
        {"why", view->findChild<QLabel*>("whyNotTranslatedLabel")->text(),
         "Why wasn't this translated?"},
        {"primary action", view->toggleButton()->text(), "Translate This Email"},
        {"primary action's help", view->toggleButton()->toolTip(),
         "Translate this email whatever the automatic rules say"},
        {"picker's help", view->languagePicker()->toolTip(),
         "Wrong language? Pick the right one for this email."},
        {"picker's first entry", view->languagePicker()->itemText(0), "Detected automatically"},
        {"settings link", view->findChild<QPushButton*>("settingsLinkButton")->text(),
         "Tolvane Settings\u2026"},
        {"details title", view->findChild<QLabel*>("detailsTitle")->text(), "Details"},
        // An entry that differs from its key: the other platform's Option key is Alt here.
        {"copy button's help", view->copyDiagnosticsButton()->toolTip(),
         "Copy technical details about this email, for a support request. Option-click to view "
         "them."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown.toStdString(), std::string("[qt] ") + c.key) << c.name;
    }
    // The table covers texts known by name; this sweep catches any other visible text that was set
    // without asking the catalogue.
    for (const QString& text : test_support::visibleTexts(view)) {
        // Language names are data: the picker lists languages, the detector named Italian.
        bool languageName = false;
        for (const auto& code : TranslationSettings::knownLanguages())
            languageName =
                languageName || text.toStdString() == TranslationSettings::displayName(code);
        EXPECT_TRUE(text.startsWith("[qt] ") || text.contains("a@b.example") || languageName)
            << text.toStdString() << " skips the catalogue";
    }
    // Without it, the English catalogue words the key for this system.
    auto english =
        popup({{"key", "k1"}, {"sender", "a@b.example"}, {"plan", "not_switched_on:it"}});
    // The key says "Option-click", so finding "Alt-click" shows that the catalogue entry was used
    // and not the key itself.
    EXPECT_TRUE(english->optionsView()->copyDiagnosticsButton()->toolTip().contains("Alt-click"));
}

TEST_F(OptionsPopupTest, AltClickShowsTheDetailsPaneAndCopiesNothing) {
    QGuiApplication::clipboard()->setText("earlier");
    auto controller = popup({{"key", "k1"}, {"plan", "translate:es"}, {"translated", true}});
    auto* view = controller->optionsView();
    auto* copy = view->copyDiagnosticsButton();
    QTest::mouseClick(copy, Qt::LeftButton, Qt::AltModifier);
    EXPECT_TRUE(view->showsDetails());
    EXPECT_FALSE(view->detailsPane()->isHidden());
    EXPECT_TRUE(view->contentWidget()->isHidden());
    EXPECT_EQ(copy->text(), "Copy Diagnostics");
    // The fixture notes a text here when the popup copies one, so an empty value means that the
    // copy was not even tried.
    EXPECT_FALSE(clipboard);
    auto* text = view->findChild<QPlainTextEdit*>("detailsText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText().toStdString(), controller->model()->detailsText());
    EXPECT_TRUE(text->isReadOnly());

    view->findChild<QPushButton*>("detailsBackButton")->click();
    EXPECT_FALSE(view->showsDetails());
    EXPECT_TRUE(view->detailsPane()->isHidden());
    EXPECT_FALSE(view->contentWidget()->isHidden());
    EXPECT_EQ(view->primaryAction(), Primary::showOriginal);
}

TEST_F(OptionsPopupTest, CopyShowsCopiedForTwoSecondsFromEachClick) {
    auto controller = popup({{"key", "k1"}, {"plan", "translate:es"}, {"translated", true}});
    auto* copy = controller->optionsView()->copyDiagnosticsButton();
    const int width = copy->width();
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(clipboard, controller->model()->detailsText());
    EXPECT_FALSE(clipboard->empty());
    EXPECT_EQ(copy->text(), "Copied");
    // "Copied" is shorter than the usual title, and the button must not shrink under the pointer
    // when it changes.
    EXPECT_EQ(copy->width(), width);

    // The second click falls at 1.5 s. At 1.9 s the first reset is still to come, at 2.1 s it has
    // run, and the last advance reaches 4.1 s, past the second reset at 3.5 s, which must find
    // nothing left to change.
    advance(1.5);
    QTest::mouseClick(copy, Qt::LeftButton);
    advance(0.4);
    EXPECT_EQ(copy->text(), "Copied");
    advance(0.2);  // 2.1 s after the first click: its reset runs, the second's is not awaited
    EXPECT_EQ(copy->text(), "Copy Diagnostics");
    advance(2.0);
    EXPECT_EQ(copy->text(), "Copy Diagnostics");
}

TEST_F(OptionsPopupTest, ClipboardThatRefusesIsNotReportedAsCopied) {
    // The copy service then answers false, and the button goes by that answer and not by the
    // click.
    clipboardTakes = false;
    auto controller = popup({{"key", "k1"}, {"plan", "translate:es"}});
    auto* copy = controller->optionsView()->copyDiagnosticsButton();
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_FALSE(copy->copied());
    EXPECT_EQ(copy->text(), "Copy Diagnostics");
}

TEST_F(OptionsPopupTest, ClosingThePopupBeforeItsTimersIsHarmless) {
    auto controller = popup({{"key", "k1"}, {"plan", "translate:es"}});
    // The click leaves a timer for the saved note behind, and the copy below one for its button,
    // besides the check of the settings file that started on opening.
    controller->optionsView()->choiceSegments()->segment(2)->click();
    QTest::mouseClick(controller->optionsView()->copyDiagnosticsButton(), Qt::LeftButton);
    controller.reset();
    // The model's timers hold it weakly and find nothing once the popup is gone. There is no
    // expectation to read here: the test passes when the late callbacks run without touching a
    // destroyed object.
    advance(3.5);
}

}  // namespace
}  // namespace tolvane
