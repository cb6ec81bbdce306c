/*
 * Drives the sheet inside a dialog on an offscreen Qt application, from a settings file in a
 * temporary home to the labels and buttons on screen. A test writes settings and the last use to
 * the file, calls makeSheet() to build the store and the sheet over it, then open(). Answers and
 * widget deletions are queued, so settle() has to run before the result can be looked at. The
 * sheet is built on a reference to the store, so the dialog must be destroyed first. Tests move
 * time on through the clock that store, sheet and sample test share.
 */
#include "app/setup/check_setup_view.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "app/settings/home_header_model.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/operating_system.h"
#include "platform/foundation/testing/file_modes_count.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

using Mode = TranslationSettings::LanguageMode;
using Status = TranslationAvailability::Status;

// One call of the sheet's track callback, kept so that a test can check what was reported and how
// often.
struct Event {
    std::string name;
    PropertyValue::Dictionary properties;
};

// The sheet over a real store (a temporary shared suite, availability answered at once), a
// sample test whose openings the test records, and an `onFix` recorder that notes whether the
// sheet was still on screen when the fix ran.
class CheckSetupViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is made, so this comes ahead of
        // everything else.
        test_support::ensureOffscreenApplication();
        shared = UserDefaults::atPath(home.dataHome() / "shared.json");
        // The main queue belongs to the process, not to the fixture, so blocks left by an earlier
        // test are run off before this one starts.
        MainQueue::drain();
    }
    void TearDown() override {
        // The dialog owns the sheet, and the sheet refers to the store, so the dialog goes first.
        // Deletions and blocks still queued are then run while the fixture's members, which they
        // may use, still exist.
        dialog.reset();
        store.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainQueue::drain();
    }

    // Starts from what the file already holds, so a field the edit doesn't name keeps its value
    // from an earlier call. A loop over cases must therefore set every field that differs between
    // them, as the first test does with enabled. The base and detected languages are reset each
    // time.
    void writeSettings(const std::function<void(TranslationSettings&)>& edit) {
        TranslationSettings settings = TranslationSettings::load(*shared);
        settings.baseLanguage = "en";
        settings.detectLanguages = {"en"};
        edit(settings);
        TranslationSettings::save(settings, *shared, [](const std::string&) { return true; });
    }
    // Replaces the whole stored ExtensionStatus, in the same file as the settings. An empty value
    // writes a record without a last use, which the sheet shows as never seen in Mail.
    void writeLastSeen(std::optional<Date> lastSeen) {
        ExtensionStatus status;
        status.lastSeen = lastSeen;
        const std::string json = *status.toJSON();
        shared->set(ExtensionStatus::defaultsKey, Data(json.begin(), json.end()));
    }

    // Call this after writing the settings: reload() reads them here, and the drain lets the
    // availability answer reach the store before the sheet is built.
    void makeSheet() {
        TranslationSettingsStore::Services services;
        services.clock = clock;
        services.readStorage = false;
        services.askAvailability = [this](TranslationSettingsStore::PairMap pairs, bool,
                                          auto answer) {
            ++asks;
            TranslationSettingsStore::StatusMap result;
            for (const auto& [code, pair] : pairs) {
                auto found = availability.find(pair.source);
                // A language that isn't in availability counts as installed, so a test lists only
                // the exceptions: {{"it", Status::supported}} leaves Spanish installed.
                result[code] = found == availability.end() ? Status::installed : found->second;
            }
            // The answer is queued instead of given inside the call, so it arrives only at a later
            // drain. This lets a test show that the sheet waits for the statuses before it
            // reports. Both values are captured by copy because the call has returned by then.
            MainQueue::queue()->async([answer, result] { answer(result); });
        };
        services.mailNeedsRestart = [this](const ExtensionStatus&) { return needsRestart; };
        services.supportedLanguages = [] {
            return std::vector<std::string>{"en", "es", "de", "fr"};
        };
        store = std::make_unique<TranslationSettingsStore>(shared, services);
        store->reload();
        MainQueue::drain();

        CheckSetupView::Services sheetServices;
        sheetServices.clock = clock;
        sheetServices.track = [this](const std::string& name, const PropertyValue::Dictionary& p) {
            events.push_back({name, p});
        };
        // Only this entry of the environment is replaced. With a sample for every language, the
        // test language depends on the settings and statuses alone, and the system row keeps the
        // real system's name.
        sheetServices.environment.hasSample = [](const std::string&) { return true; };
        // A factory and not a single object, because the sheet drops its test when it closes and
        // needs a new one at the next showing.
        sheetServices.makeTest = [this] {
            return std::make_unique<SetupTest>(SetupTest::Services{
                clock,
                [this](const std::string& language, std::function<void(bool)> done) {
                    // Nothing is opened: the language is noted and the answer is kept, so that a
                    // test decides when, and whether, the sample counts as opened.
                    openedSamples.push_back(language);
                    sampleOpened = std::move(done);
                },
                [] { return ExtensionStatus{}; }, nullptr});
        };
        // Held in a dialog, as the settings window presents it.
        dialog = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(dialog.get());
        // The dialog is the Qt parent and deletes the sheet, so this pointer is stale after
        // dialog.reset() until makeSheet() runs again.
        sheet = new CheckSetupView(
            *store,
            [this](const HomeProblem& problem) {
                fixes.push_back(problem);
                // Noted before onFixAction runs, since the action may itself change what is on
                // screen.
                sheetVisibleAtFix.push_back(dialog->isVisible());
                if (onFixAction) onFixAction(problem);
            },
            sheetServices, dialog.get());
        layout->addWidget(sheet);
    }
    void open() {
        dialog->show();
        settle();
    }
    // Work done in one round can queue more for the next, so it goes round five times.
    // DeferredDelete events are sent by name because Qt holds them back outside a running event
    // loop; without that, row() could still find rows the sheet has already dropped.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            MainQueue::drain();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Looks the row up by object name on every call and gives null when there is none, which tests
    // use to show that a row is gone. Don't keep the pointer across settle(), which carries out
    // pending deletions.
    QWidget* row(const std::string& id) const {
        return sheet->findChild<QWidget*>(QString::fromStdString("checkRow-" + id));
    }
    // A missing row gives an empty string, so a comparison fails with a readable message instead
    // of a crash.
    QString title(const std::string& id) const {
        QWidget* r = row(id);
        return r ? r->findChild<QLabel*>("checkRowTitle")->text() : QString();
    }
    // Returns false when the row is missing or has no button. Wrap the call in ASSERT_TRUE, or a
    // test could go on without having clicked anything.
    bool click(const std::string& id) {
        QWidget* r = row(id);
        auto* button = r ? r->findChild<QPushButton*>("checkRowFix") : nullptr;
        if (!button) return false;
        button->click();
        settle();
        return true;
    }
    // One string per opening, with its codes joined by commas, such as
    // "translation_off,not_in_mail". An opening without problems gives an empty string, so the
    // size still counts the openings.
    std::vector<std::string> openedEvents() const {
        std::vector<std::string> out;
        for (const auto& e : events) {
            if (e.name != "check_setup_opened") continue;
            std::string codes;
            for (const auto& code : *e.properties.at("problems").get<PropertyValue::Array>()) {
                codes += (codes.empty() ? "" : ",") + *code.get<std::string>();
            }
            out.push_back(codes);
        }
        return out;
    }

    // Declared first and so destroyed last: the members below work on files inside this directory.
    test_support::TemporaryHome home;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<UserDefaults> shared;
    // Keyed by the source language of a pair. It is read at each request, so changing it affects
    // the next refresh.
    std::map<std::string, Status> availability;
    bool needsRestart = false;
    // Counts the requests made while makeSheet() runs as well, so compare the values before and
    // after a step, not the total.
    int asks = 0;
    std::vector<Event> events;
    std::vector<std::string> openedSamples;
    std::function<void(bool)> sampleOpened;  // the last opening's answer, for the test to give
    std::vector<HomeProblem> fixes;
    // Runs parallel to fixes: entry i tells whether the dialog was visible when fix i was
    // reported.
    std::vector<bool> sheetVisibleAtFix;
    std::function<void(const HomeProblem&)> onFixAction;
    std::unique_ptr<TranslationSettingsStore> store;
    std::unique_ptr<QDialog> dialog;
    CheckSetupView* sheet = nullptr;
};

TEST_F(CheckSetupViewTest, EachFixReportsItsProblemAndOnlyShowMeHowClosesTheSheetFirst) {
    struct Case {
        const char* what;
        bool enabled;
        std::optional<double> seenAgo;
        bool restart;
        std::string row;
        HomeProblem problem;
        bool closes;
    };
    // 60 seconds is a recent use, while 15 days are 1'296'000 seconds, past the 1'209'600 of the
    // 14-day limit, so that case gets the quiet row. The two Show Me How cases are the ones
    // expected to close the sheet.
    const Case cases[] = {
        {"Turn On", false, 60, false, "translation", HomeProblem::translationOff(), false},
        {"Show Me How, never seen", true, std::nullopt, false, "mail", HomeProblem::notInMail(),
         true},
        {"Show Me How, quiet", true, 15 * 86'400.0, false, "mail", HomeProblem::notInMail(), true},
        {"Quit and Reopen Mail", true, 60, true, "mail", HomeProblem::mailNeedsRestart(), false},
        {"Download", true, 60, false, "language-it", HomeProblem::notDownloaded("it"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings([&](TranslationSettings& s) {
            s.enabled = c.enabled;
            s.setMode(Mode::automatic, "es");
            s.setMode(Mode::onRequest, "it");
        });
        // Ages are counted from the fixture's clock, which is the one the store and the sheet go
        // by, and not from the real time.
        const double now = clock->now().timeIntervalSince1970();
        writeLastSeen(c.seenAgo
                          ? std::optional<Date>(Date::fromTimeIntervalSince1970(now - *c.seenAgo))
                          : std::nullopt);
        // The status supported means that the language can be had but isn't downloaded, which
        // gives the Italian row its Download button. Spanish isn't listed and stays installed.
        availability = {{"it", Status::supported}};
        needsRestart = c.restart;
        fixes.clear();
        sheetVisibleAtFix.clear();
        makeSheet();
        open();
        ASSERT_TRUE(click(c.row));
        ASSERT_EQ(fixes.size(), 1u);
        EXPECT_EQ(fixes[0], c.problem);
        // For a fix that closes the sheet, the dialog must already be hidden when the callback
        // runs; for the others it must still be visible, both then and after the click.
        EXPECT_EQ(sheetVisibleAtFix[0], !c.closes) << "closed before the fix runs";
        EXPECT_EQ(dialog->isVisible(), !c.closes);
        // makeSheet() replaces the store before the dialog. Without this reset, the sheet of the
        // last round would outlive the store it refers to.
        dialog.reset();
        store.reset();
        settle();
    }
}

TEST_F(CheckSetupViewTest, RowsFollowTheStoreWhileTheSheetStaysOpen) {
    writeSettings([](TranslationSettings& s) {
        s.enabled = false;
        s.setMode(Mode::automatic, "es");
    });
    writeLastSeen(clock->now());
    makeSheet();
    // The fix does what the settings window would: switch translation on.
    onFixAction = [this](const HomeProblem&) {
        // The change goes through the open store, not the file, so the row has to follow the
        // store's own notice without a new showing.
        store->update([](TranslationSettings& s) { s.enabled = true; });
    };
    open();
    EXPECT_EQ(title("translation"), "Translation is switched off");
    ASSERT_TRUE(click("translation"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(title("translation"), "Translation is on");
    // The button has to go along with the problem. The row is looked up again because the one
    // clicked may have been deleted by now.
    EXPECT_FALSE(row("translation")->findChild<QPushButton*>("checkRowFix"));
}

TEST_F(CheckSetupViewTest, EachShowingRefreshesTheStatusesAndThenReportsTheProblems) {
    writeSettings([](TranslationSettings& s) {
        s.enabled = false;
        s.setMode(Mode::automatic, "es");
        s.setMode(Mode::automatic, "fr");
    });
    availability = {{"es", Status::supported}, {"fr", Status::supported}};
    makeSheet();
    // reload() in makeSheet() has already asked once or more, so only the difference shows that
    // opening the sheet makes one request of its own.
    const int asksBefore = asks;
    open();
    EXPECT_EQ(asks, asksBefore + 1);
    // Two languages are missing but not_downloaded appears once. No last use was written, hence
    // not_in_mail.
    EXPECT_EQ(openedEvents(),
              std::vector<std::string>{"translation_off,not_in_mail,not_downloaded"})
        << "counted after the statuses came in";
    EXPECT_EQ(title("language-es"), "Spanish isn't downloaded");
    // Done hides the dialog without deleting it, so the second open() shows the same sheet again
    // and has to report anew.
    sheet->findChild<QPushButton*>("checkSetupDone")->click();
    settle();
    open();
    EXPECT_EQ(openedEvents().size(), 2u) << "once per showing";
}

TEST_F(CheckSetupViewTest, RunTestStartsTheSampleTestAndAReopenedSheetStartsAfresh) {
    writeSettings([](TranslationSettings& s) {
        s.setMode(Mode::onRequest, "fr");
        s.setMode(Mode::automatic, "es");
    });
    writeLastSeen(clock->now());
    makeSheet();
    open();
    // French was set first, but Spanish is automatic, and that mode is preferred for the test.
    EXPECT_EQ(sheet->testLanguage(), "es");
    ASSERT_TRUE(click("test"));
    EXPECT_EQ(openedSamples, std::vector<std::string>{"es"});
    ASSERT_TRUE(sheet->test());
    // The opener hasn't answered yet, as sampleOpened is never called here: the test counts as
    // running from the click on, not from the moment the sample is open.
    EXPECT_EQ(sheet->test()->state(), SetupTest::State::running);
    EXPECT_EQ(title("test"), "Testing in Mail…");
    EXPECT_TRUE(dialog->isVisible());

    auto* done = sheet->findChild<QPushButton*>("checkSetupDone");
    ASSERT_TRUE(done);
    // As the dialog's default button, Done also answers the Return key.
    EXPECT_TRUE(done->isDefault());
    done->click();
    settle();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(sheet->test()) << "a closed sheet keeps no test";
    // The sheet object is the same one as before, so a fresh state here comes from the showing and
    // not from a new widget.
    open();
    EXPECT_EQ(sheet->test()->state(), SetupTest::State::notRun);
    EXPECT_EQ(title("test"), "Test in Mail");
}

TEST_F(CheckSetupViewTest, TheSheetComesBackToTheFrontWhenTheTestEnds) {
    writeSettings([](TranslationSettings& s) { s.setMode(Mode::automatic, "es"); });
    writeLastSeen(clock->now());
    makeSheet();
    open();
    ASSERT_TRUE(click("test"));
    // Calling an empty std::function throws, so this first makes sure that the click reached the
    // opener.
    ASSERT_TRUE(sampleOpened);
    sampleOpened(true);
    // The sample brought Mail to the front.
    QWidget mail;
    mail.setObjectName("mailStandIn");
    mail.show();
    mail.activateWindow();
    settle();
    // Activating a window goes through window system events, so these are processed before the
    // active window is asked for.
    QCoreApplication::processEvents();
    // An ASSERT, because the last check would prove nothing if the sheet had been in front all
    // along.
    ASSERT_EQ(QApplication::activeWindow(), &mail);

    // The clock goes on one check at a time, with settle() in between, so that each check that
    // falls due can run before the next. The loop goes past the timeout, which is what ends the
    // test.
    for (int second = 0; second <= SetupTest::timeout + 1; ++second) {
        clock->advance(SetupTest::checkInterval);
        settle();
    }
    QCoreApplication::processEvents();
    // The ExtensionStatus handed to the sample test is always an empty one, so no sign of a
    // translated sample ever comes and the test can only end as failed.
    ASSERT_EQ(sheet->test()->state(), SetupTest::State::failed);
    EXPECT_EQ(QApplication::activeWindow(), dialog.get());
}

TEST_F(CheckSetupViewTest, RowsShowTheirStateSymbols) {
    writeSettings([](TranslationSettings& s) {
        s.enabled = false;
        s.setMode(Mode::automatic, "es");
    });
    writeLastSeen(
        Date::fromTimeIntervalSince1970(clock->now().timeIntervalSince1970() - 20 * 86'400.0));
    makeSheet();
    open();
    // The symbol's name is read from a property on the icon label, so states can be compared
    // without looking at pixels. A row without such a label is reported as "spinner".
    auto symbol = [&](const std::string& id) {
        auto* icon = row(id)->findChild<QLabel*>("checkRowIcon");
        return icon ? icon->property("symbol").toString() : QString("spinner");
    };
    EXPECT_EQ(symbol("system"), "checkmark.circle.fill");
    EXPECT_EQ(symbol("translation"), "xmark.circle.fill");
    EXPECT_EQ(symbol("mail"), "exclamationmark.triangle.fill");
    EXPECT_EQ(symbol("test"), "play.circle");
    // The property would be right even if no picture had been drawn, so the pixmap is checked as
    // well.
    EXPECT_FALSE(row("translation")->findChild<QLabel*>("checkRowIcon")->pixmap().isNull());
}

// The settings file moved aside (as the settings window's card says for a damaged one): within
// the store's sync the sheet tells the truth of the fresh start. Mail goes on using Tolvane, which
// the move does not undo, though the record of it went with the file; no language is chosen now.
TEST_F(CheckSetupViewTest, AfterTheSettingsFileIsMovedAsideTheSheetTellsTheTruthWithinASync) {
    writeSettings([](TranslationSettings& s) { s.setMode(Mode::automatic, "es"); });
    writeLastSeen(clock->now());
    makeSheet();
    open();
    ASSERT_EQ(title("mail"), "Tolvane is on in Mail");
    ASSERT_EQ(title("language-es"), "Spanish is downloaded");

    // The path now leads to no file at all. That counts as a fresh start and not as an unreadable
    // file, so the sheet shows the noLanguage row and not the settingsFile one.
    std::filesystem::rename(shared->path(), shared->path().string() + ".damaged");
    // The store picks up changes to the file at this interval, so one full interval is enough for
    // it to notice.
    clock->advance(TranslationSettingsStore::syncInterval);
    settle();
    // The last use was recorded in the file that moved, so a sheet going by the new state of the
    // file alone would say here that Tolvane isn't on yet.
    EXPECT_EQ(title("mail"), "Tolvane is on in Mail");
    EXPECT_EQ(title("noLanguage"), "No language chosen");
    EXPECT_FALSE(row("language-es"));
    EXPECT_EQ(row("test")->findChild<QLabel*>("checkRowDetail")->text(),
              "Needs a downloaded language first.");
}

// A settings file that stops reading while the sheet is open (rights taken away, for a user whose
// rights count; or damaged): within the store's sync the sheet names its problem in the settings
// window card's words instead of the rows its defaults would give ("Tolvane isn't on in Mail
// yet" and its "Show Me How", "No language chosen", "Needs a downloaded language first."), and
// it gives the rows back once the file reads again.
TEST_F(CheckSetupViewTest, ASettingsFileThatStopsReadingIsNamedInsteadOfTheRowsOfItsDefaults) {
    struct Case {
        const char* what;
        bool damaged;  // else its rights are taken away
        std::string inDetail;
    };
    const Case cases[] = {
        {"rights taken away", false, "can't be read (Permission denied)"},
        {"damaged", true, "is damaged"},
    };
    // Both rounds use the same path, so the first must leave a readable file behind for the second
    // to write to.
    const auto file = shared->path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings([](TranslationSettings& s) { s.setMode(Mode::automatic, "es"); });
        writeLastSeen(clock->now());
        makeSheet();
        open();
        ASSERT_EQ(title("mail"), "Tolvane is on in Mail");
        ASSERT_FALSE(row("settingsFile"));
        // Measured with all rows present, for comparison once the sheet has shrunk.
        const int fullHeight = dialog->height();
        test_support::FileModesCount::letThrough(home.root(), file);
        // The store's reads, as a user whose rights count.
        auto sync = [&] {
            // Root can read a file whatever its mode says, which would make the first case
            // meaningless. The object lives until the lambda ends, so the store's reads in
            // settle() fall within it.
            test_support::FileModesCount asUser;
            if (!asUser.active()) GTEST_SKIP() << "root may not change its file-system user here";
            clock->advance(TranslationSettingsStore::syncInterval + 0.1);
            settle();
        };
        const std::string kept = file.string() + ".test-kept";
        if (c.damaged) {
            std::filesystem::rename(file, kept);
            // The text breaks off after the key, so it isn't valid JSON. The temporary stream is
            // closed at the end of the statement, so the content is on disk before the store
            // reads.
            std::ofstream(file) << "{\"TolvaneTranslation.Settings\": ";
        } else {
            // Mode 0 takes the right to read from the owner too, while the content stays as it
            // was.
            ASSERT_EQ(chmod(file.c_str(), 0), 0);
        }
        sync();
        // GTEST_SKIP() returns only from the lambda, so the test has to leave by itself here.
        if (IsSkipped()) return;

        // Only visible rows count. The hyphen in the pattern keeps out the widgets inside a row,
        // such as checkRowTitle and checkRowFix.
        std::vector<std::string> shown;
        for (auto* r : sheet->findChildren<QWidget*>(QRegularExpression("^checkRow-")))
            if (r->isVisible()) shown.push_back(r->objectName().toStdString());
        EXPECT_EQ(shown, (std::vector<std::string>{"checkRow-system", "checkRow-settingsFile"}));
        // An ASSERT, because the problem is dereferenced to build the card that the row is
        // compared with.
        ASSERT_TRUE(store->settingsFileProblem());
        const FixItCardModel card =
            fixItCard(HomeProblem::settingsUnreadable(*store->settingsFileProblem()), false, false);
        ASSERT_TRUE(row("settingsFile"));
        EXPECT_EQ(title("settingsFile"), QString::fromStdString(card.title));
        const QString detail = row("settingsFile")->findChild<QLabel*>("checkRowDetail")->text();
        EXPECT_EQ(detail, QString::fromStdString(card.body));
        EXPECT_TRUE(detail.contains(QString::fromStdString(file.string() + " " + c.inDetail)))
            << detail.toStdString();
        EXPECT_FALSE(row("settingsFile")->findChild<QPushButton*>("checkRowFix"));
        // The sheet closes up to its rows: no band is left where the others were.
        EXPECT_LT(dialog->height(), fullHeight);
        // Being lower than before could still leave some slack; matching the size hint shows that
        // the dialog is no taller than its rows need.
        EXPECT_EQ(dialog->height(), dialog->sizeHint().height());
        for (const char* misleading :
             {"Tolvane isn't on in Mail yet", "No language chosen", "Test in Mail"}) {
            for (auto* label : sheet->findChildren<QLabel*>("checkRowTitle"))
                EXPECT_NE(label->text(), misleading);
        }

        // Opened afresh on that file, it counts the file's problem alone.
        events.clear();
        // The sheet reports once per showing, so it is hidden and shown again, with the earlier
        // events cleared, to get a count taken in this state.
        dialog->hide();
        settle();
        open();
        EXPECT_EQ(openedEvents(), std::vector<std::string>{"settings_unreadable"});

        // Each case undoes its own change: the good file returns with its old bytes, or the owner
        // gets reading and writing back. The settings aren't written anew, so the rows that return
        // come from the original content.
        if (c.damaged) {
            std::filesystem::remove(file);
            std::filesystem::rename(kept, file);
        } else {
            ASSERT_EQ(chmod(file.c_str(), 0600), 0);
            test_support::FileModesCount::letThrough(home.root(), file);
        }
        // The sheet stays open here, so the rows have to return through the store's sync and not
        // through a new showing.
        sync();
        EXPECT_FALSE(row("settingsFile"));
        EXPECT_EQ(title("mail"), "Tolvane is on in Mail");
        EXPECT_EQ(title("language-es"), "Spanish is downloaded");
        EXPECT_EQ(dialog->height(), dialog->sizeHint().height());
        dialog.reset();
        store.reset();
        settle();
    }
}

// The system row names the system the sheet runs on, as the system itself names it.
TEST_F(CheckSetupViewTest, TheSystemRowNamesTheRunningSystem) {
    // No settings are written first: the system row doesn't depend on what the file holds.
    makeSheet();
    open();
    EXPECT_EQ(title("system").toStdString(), OperatingSystem::displayName());
    EXPECT_FALSE(title("system").contains("system level"));
}

}  // namespace
}  // namespace tolvane
