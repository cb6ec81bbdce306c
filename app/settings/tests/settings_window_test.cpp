#include <gtest/gtest.h>

#include <stdlib.h>
#include "app/settings/tests/usage_event.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <cerrno>
#include <fstream>
#include <set>

#include "app/settings/add_language_sheet.h"
#include "app/settings/home_header_view.h"
#include "app/settings/translation_settings_store.h"
#include "app/settings/translation_settings_view.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/appkit/testing/wheel.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/notify.h"
#include "platform/foundation/testing/child_processes.h"
#include "platform/foundation/testing/file_contents.h"
#include "platform/foundation/testing/file_modes_count.h"
#include "platform/foundation/testing/file_size_limit.h"
#include "platform/foundation/testing/temp_home.h"
#include "shared/extension_status.h"
#include "shared/translation_overrides.h"
#include "shared/translation_storage.h"

namespace tolvane {
namespace {

using Status = TranslationAvailability::Status;
using HomeTab = TranslationSettingsView::HomeTab;

using Event = test_support::UsageEvent;

// A pack service that keeps each preparation until the test answers it.
struct FakePackService {
    struct Preparation {
        std::string source;
        std::string target;
        LanguageDownloadTask::Answer started;
        LanguageDownloadTask::Answer ended;
    };
    std::vector<Preparation> preparations;

    LanguageDownloadTask::PreparePair prepare() {
        return [this](const std::string& source, const std::string& target,
                      LanguageDownloadTask::Answer started, LanguageDownloadTask::Answer ended) {
            preparations.push_back({source, target, std::move(started), std::move(ended)});
        };
    }
};

class SettingsWindowTest : public ::testing::Test {
  public:
    void SetUp() override {
        test_support::ensureOffscreenApplication();
        Locale::setCurrentForTesting("en-US");
        shared = TranslationSettings::sharedDefaults();
        ExtensionStatus::resetProcessStateForTesting();
        // The choices and sender rules of this test's home, not of the process's first test.
        TranslationOverrides::resetSharedForTesting();
        // English base; French, Portuguese and Spanish translated automatically.
        writeSettings([](TranslationSettings& s) {
            s.baseLanguage = "en";
            s.detectLanguages = {"fr", "pt", "es", "en"};
            s.translateLanguages = {"fr", "pt", "es", "en"};
        });
        settle();
    }
    void TearDown() override {
        view.reset();
        store.reset();
        settle();
        Locale::setCurrentForTesting("");
    }

    void writeSettings(const std::function<void(TranslationSettings&)>& edit) {
        TranslationSettings settings = TranslationSettings::load(*shared);
        edit(settings);
        TranslationSettings::save(settings, *shared, [](const std::string&) { return true; });
    }
    void markSeen(double secondsAgo) {
        ExtensionStatus::resetProcessStateForTesting();
        ExtensionStatus::markSeen(clock->now().addingTimeInterval(-secondsAgo), *shared);
    }

    void makeStore(bool readStorage = false) {
        TranslationSettingsStore::Services services;
        services.clock = clock;
        services.readStorage = readStorage;
        services.askAvailability = [this](TranslationSettingsStore::PairMap pairs, bool,
                                          auto answer) {
            if (holdAnswers) {
                heldAnswers.push_back([this, pairs, answer] {
                    TranslationSettingsStore::StatusMap result;
                    for (const auto& [code, pair] : pairs) {
                        auto found = answers.find(pair.source);
                        result[code] = found == answers.end() ? Status::installed : found->second;
                    }
                    answer(result);
                });
                return;
            }
            TranslationSettingsStore::StatusMap result;
            for (const auto& [code, pair] : pairs) {
                auto found = answers.find(pair.source);
                result[code] = found == answers.end() ? Status::installed : found->second;
            }
            MainQueue::queue()->async([answer, result] { answer(result); });
        };
        services.track = [this](const std::string& name, const PropertyValue::Dictionary& p) {
            events.push_back({name, p});
        };
        services.supportedLanguages = [] {
            return std::vector<std::string>{"en", "pt", "fr", "es", "sv"};
        };
        services.mailNeedsRestart = [this](const ExtensionStatus&) { return needsRestart; };
        services.restartMail = [this](std::function<void(bool)> done) {
            ++restarts;
            done(true);
        };
        store = std::make_unique<TranslationSettingsStore>(shared, services);
    }

    void makeView() {
        TranslationSettingsView::Services services;
        services.onSetUpMail = [this] { ++setUpMailCalls; };
        services.preparePair = packs.prepare();
        services.checkSetup = [this](QWidget* parent, std::function<void(HomeProblem)> onFix) {
            checkSetupFix = std::move(onFix);
            auto* content = new QLabel("check setup content", parent);
            content->setObjectName("injectedCheckSetup");
            return content;
        };
        services.openTranslationLanguages = [this](LanguagesTabView::OpenedFolder done) {
            ++openedLanguages;
            done("/usr/share/apertium/modes", openProblem);
        };
        services.about.channel = AppInfo::Channel::local;
        services.about.versionString = "1.0 (1)";
        services.summaryLine = "Tolvane 1.0 (1), Local build";
        view = std::make_unique<TranslationSettingsView>(*store, std::move(services));
        view->resize(700, 800);
        view->show();
        settle();
    }

    void settle() {
        for (int i = 0; i < 10; ++i) {
            const size_t ran = MainQueue::drain();
            QCoreApplication::sendPostedEvents();  // widgets a layout shows later, among others
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (ran == 0) break;
        }
    }

    template <class T>
    T* find(const QString& name) {
        return view->findChild<T*>(name);
    }
    // The visible widget of that name (rebuilt rows leave hidden ones behind until deleted).
    template <class T>
    T* visible(const QString& name) {
        for (T* widget : view->findChildren<T*>(name)) {
            if (!widget->isHidden()) return widget;
        }
        return nullptr;
    }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& event : events) names.push_back(event.name);
        return names;
    }
    const Event* lastEvent(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name == name) return &*it;
        }
        return nullptr;
    }

    test_support::TemporaryHome home;
    std::shared_ptr<UserDefaults> shared;
    std::shared_ptr<FakeClock> clock =
        std::make_shared<FakeClock>(Date::fromTimeIntervalSince1970(1'800'000'000));
    std::map<std::string, Status> answers;
    // While set, the availability answers wait in `heldAnswers` until the test runs them.
    bool holdAnswers = false;
    std::vector<std::function<void()>> heldAnswers;
    std::vector<Event> events;
    bool needsRestart = false;
    int restarts = 0;
    int setUpMailCalls = 0;
    int openedLanguages = 0;
    std::optional<std::string> openProblem;  // what the opener says
    std::function<void(HomeProblem)> checkSetupFix;
    FakePackService packs;
    std::unique_ptr<TranslationSettingsStore> store;
    std::unique_ptr<TranslationSettingsView> view;
};

TEST_F(SettingsWindowTest, DownloadOnALanguageRowStartsThePromptFlow) {
    markSeen(60);
    answers = {{"pt", Status::supported}, {"es", Status::supported}};
    makeStore();
    makeView();
    view->setTab(HomeTab::languages);
    ASSERT_TRUE(visible<QLabel>("languageDetail_pt"));
    EXPECT_EQ(visible<QLabel>("languageDetail_pt")->text(),
              "Not downloaded yet; emails stay untranslated");

    visible<QPushButton>("languageDownload_pt")->click();
    settle();
    ASSERT_EQ(packs.preparations.size(), 1u);
    EXPECT_EQ(packs.preparations[0].source, "pt");
    EXPECT_EQ(packs.preparations[0].target, "en");
    EXPECT_EQ(store->downloadingCode(), "pt");
    const Event* started = lastEvent("language_download_started");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->properties.at("source"), PropertyValue("settings"));
    EXPECT_TRUE(visible<QWidget>("languageSpinner_pt")) << "a spinner instead of Download";
    EXPECT_FALSE(visible<QPushButton>("languageDownload_pt"));

    // The user cancels the download window: the store stops following, Download comes back.
    packs.preparations[0].started(LanguagePackError{LanguagePackError::Code::cancelled, ""});
    settle();
    EXPECT_FALSE(store->downloadingCode());
    EXPECT_TRUE(lastEvent("language_download_cancelled"));
    ASSERT_TRUE(visible<QPushButton>("languageDownload_pt"));

    // The same language again is prepared anew; another language replaces it, and a late
    // answer for the one it replaced changes nothing.
    visible<QPushButton>("languageDownload_pt")->click();
    settle();
    ASSERT_EQ(packs.preparations.size(), 2u);
    EXPECT_EQ(packs.preparations[1].source, "pt");
    visible<QPushButton>("languageDownload_es")->click();
    settle();
    ASSERT_EQ(packs.preparations.size(), 3u);
    EXPECT_EQ(packs.preparations[2].source, "es");
    EXPECT_EQ(store->downloadingCode(), "es");
    const size_t eventCount = events.size();
    packs.preparations[1].started(LanguagePackError{LanguagePackError::Code::cancelled, ""});
    settle();
    EXPECT_EQ(store->downloadingCode(), "es");
    EXPECT_FALSE(store->downloadEnd());
    EXPECT_EQ(events.size(), eventCount);
}

TEST_F(SettingsWindowTest, EveryEndOfADownloadIsToldOnItsRowAndCard) {
    using Code = LanguagePackError::Code;
    struct Case {
        const char* name;
        std::optional<LanguagePackError> started;  // none: the user confirmed
        std::optional<LanguagePackError> ended;    // after a confirmation; none: installed
        std::string detail;                        // the row's line after the end
    };
    const std::vector<Case> cases = {
        {"cancelled", LanguagePackError{Code::cancelled, "The download was cancelled."},
         std::nullopt, "The download of Portuguese was cancelled."},
        {"refused", LanguagePackError{Code::refused, "The install was not authorized."},
         std::nullopt,
         "The download of Portuguese was not authorized. Try again and enter your password "
         "when asked."},
        {"no package service",
         LanguagePackError{Code::serviceMissing,
                           "The package service is not available: no owner",
                           {"apertium-es-pt", "apertium-eng-spa"}},
         std::nullopt,
         "Tolvane can't install languages here: the package service isn't running. To "
         "translate Portuguese, install apertium-es-pt, apertium-eng-spa with your package "
         "manager."},
        {"failed after the start", std::nullopt,
         LanguagePackError{Code::failed, "Failed to download packages: no network"},
         "The download of Portuguese failed: Failed to download packages: no network."},
        {"installed", std::nullopt, std::nullopt, "Downloaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        markSeen(60);
        answers = {{"pt", Status::supported}, {"es", Status::installed}, {"fr", Status::installed}};
        packs.preparations.clear();
        makeStore();
        makeView();
        view->setTab(HomeTab::languages);
        visible<QPushButton>("languageDownload_pt")->click();
        settle();
        ASSERT_EQ(packs.preparations.size(), 1u);
        // Nothing is downloading until the user said so.
        const QString waiting = visible<QLabel>("languageDetail_pt")->text();
        EXPECT_FALSE(waiting.contains("Downloading")) << waiting.toStdString();
        EXPECT_EQ(waiting, "Confirm the download in its window to start it.");

        packs.preparations[0].started(c.started);
        settle();
        if (!c.started) {
            EXPECT_TRUE(visible<QLabel>("languageDetail_pt")->text().startsWith("Downloading"));
            if (!c.ended) answers["pt"] = Status::installed;
            packs.preparations[0].ended(c.ended);
            settle();
        }
        ASSERT_TRUE(visible<QLabel>("languageDetail_pt"));
        EXPECT_EQ(visible<QLabel>("languageDetail_pt")->text().toStdString(), c.detail);
        const bool missing = c.started || c.ended;
        EXPECT_EQ(bool(visible<QPushButton>("languageDownload_pt")), missing);
        // The problem card, which asks for the same language, says the same.
        if (missing) {
            ASSERT_TRUE(visible<QLabel>("fixItBody"));
            EXPECT_EQ(visible<QLabel>("fixItBody")->text().toStdString(), c.detail);
        } else {
            EXPECT_FALSE(visible<QWidget>("fixItCard"));
        }
        view.reset();
        store.reset();
        settle();
    }
}

TEST_F(SettingsWindowTest, EachProblemCardButtonRunsItsFix) {
    struct Case {
        const char* name;
        std::function<void(SettingsWindowTest&)> arrange;
        const char* key;
        const char* button;
        std::function<void(SettingsWindowTest&)> check;
    };
    const std::vector<Case> cases = {
        {"translation off",
         [](SettingsWindowTest& t) {
             t.writeSettings([](TranslationSettings& s) { s.enabled = false; });
         },
         "translation_off", "Turn On",
         [](SettingsWindowTest& t) {
             EXPECT_TRUE(TranslationSettings::load(*t.shared).enabled);
             EXPECT_TRUE(t.lastEvent("setting_changed"));
         }},
        {"never seen in Mail", [](SettingsWindowTest&) {}, "not_in_mail", "Show Me How",
         [](SettingsWindowTest& t) { EXPECT_EQ(t.setUpMailCalls, 1); }},
        {"quiet", [](SettingsWindowTest& t) { t.markSeen(mailQuietInterval + 1); }, "mail_quiet",
         "Show Me How", [](SettingsWindowTest& t) { EXPECT_EQ(t.setUpMailCalls, 1); }},
        {"restart needed",
         [](SettingsWindowTest& t) {
             t.markSeen(60);
             t.needsRestart = true;
         },
         "mail_needs_restart", "Quit and Reopen Mail",
         [](SettingsWindowTest& t) { EXPECT_EQ(t.restarts, 1); }},
        {"pack missing",
         [](SettingsWindowTest& t) {
             t.markSeen(60);
             t.answers = {{"fr", Status::supported}};
         },
         "not_downloaded", "Download",
         [](SettingsWindowTest& t) {
             ASSERT_EQ(t.packs.preparations.size(), 1u);
             EXPECT_EQ(t.packs.preparations[0].source, "fr");
             EXPECT_EQ(t.lastEvent("language_download_started")->properties.at("source"),
                       PropertyValue("home"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TemporaryHome caseHome;
        shared = TranslationSettings::sharedDefaults();
        SetUp();
        c.arrange(*this);
        makeStore();
        makeView();
        auto* button = visible<QPushButton>("fixItButton");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), c.button);
        const Event* shown = lastEvent("problem_shown");
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->properties.at("problem"), PropertyValue(c.key));
        button->click();
        settle();
        const Event* clicked = lastEvent("problem_fix_clicked");
        ASSERT_TRUE(clicked);
        EXPECT_EQ(clicked->properties.at("problem"), PropertyValue(c.key));
        EXPECT_EQ(clicked->properties.at("source"), PropertyValue("home"));
        c.check(*this);
        view.reset();
        store.reset();
        settle();
        events.clear();
        answers.clear();
        needsRestart = false;
        restarts = setUpMailCalls = 0;
        packs.preparations.clear();
    }
}

TEST_F(SettingsWindowTest, ProblemShownOncePerKeyAcrossWindows) {
    markSeen(60);
    answers = {{"fr", Status::supported}};
    makeStore();
    auto reports = std::make_shared<ProblemReports>();
    for (int window = 0; window < 2; ++window) {
        TranslationSettingsView::Services services;
        services.problemReports = reports;
        services.preparePair = packs.prepare();
        view = std::make_unique<TranslationSettingsView>(*store, services);
        view->show();
        settle();
        ASSERT_TRUE(visible<QPushButton>("fixItButton"));
    }
    // French, then Portuguese missing: the same key, nothing more.
    answers = {{"pt", Status::supported}};
    store->refreshStatuses();
    settle();
    EXPECT_EQ(visible<QLabel>("fixItTitle")->text(), "Portuguese isn't downloaded");
    const auto names = eventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "problem_shown"), 1);
}

TEST_F(SettingsWindowTest, CheckSetupPresentsTheInjectedSheetWhoseFixesRunHere) {
    markSeen(60);
    makeStore();
    makeView();
    ASSERT_FALSE(view->checkSetupSheet());
    find<QPushButton>("checkSetupButton")->click();
    settle();
    ASSERT_TRUE(view->checkSetupSheet());
    EXPECT_TRUE(view->checkSetupSheet()->findChild<QLabel*>("injectedCheckSetup"));
    ASSERT_TRUE(checkSetupFix);
    checkSetupFix(HomeProblem::translationOff());
    settle();
    const Event* clicked = lastEvent("problem_fix_clicked");
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->properties.at("source"), PropertyValue("check_setup"));
    EXPECT_EQ(clicked->properties.at("problem"), PropertyValue("translation_off"));
    EXPECT_TRUE(store->settings().enabled);
}

TEST_F(SettingsWindowTest, CheckSetupWithoutASheetDoesNothing) {
    makeStore();
    TranslationSettingsView::Services services;
    view = std::make_unique<TranslationSettingsView>(*store, services);
    view->show();
    find<QPushButton>("checkSetupButton")->click();
    settle();
    EXPECT_FALSE(view->checkSetupSheet());
}

TEST_F(SettingsWindowTest, ADownloadRequestMadeBeforeTheWindowRunsWhenItFirstAppears) {
    markSeen(60);
    answers = {{"es", Status::supported}};
    makeStore();
    store->setDownloadRequest("es");
    makeView();
    EXPECT_FALSE(store->downloadRequest());
    EXPECT_EQ(view->tab(), HomeTab::languages);
    ASSERT_EQ(packs.preparations.size(), 1u);
    EXPECT_EQ(packs.preparations[0].source, "es");
    EXPECT_EQ(lastEvent("language_download_started")->properties.at("source"),
              PropertyValue("mail_popup"));

    // Installed, unknown or already followed: only the tab switches.
    for (const char* code : {"fr", "it", "es"}) {
        SCOPED_TRACE(code);
        view->setTab(HomeTab::settings);
        store->setDownloadRequest(code);
        settle();
        EXPECT_EQ(view->tab(), HomeTab::languages);
        EXPECT_EQ(packs.preparations.size(), 1u);
    }
}

TEST_F(SettingsWindowTest, ABaseLanguageChangeDropsThePendingDownload) {
    markSeen(60);
    answers = {{"pt", Status::supported}};
    makeStore();
    makeView();
    view->startLanguageDownload("pt", "settings");
    settle();
    ASSERT_EQ(store->downloadingCode(), "pt");
    ASSERT_EQ(packs.preparations.size(), 1u);
    auto* picker = visible<QComboBox>("baseLanguagePicker");
    ASSERT_TRUE(picker);
    const int swedish = picker->findData("sv");
    ASSERT_GE(swedish, 0);
    picker->setCurrentIndex(swedish);
    emit picker->activated(swedish);
    settle();
    EXPECT_EQ(store->settings().baseLanguage, "sv");
    EXPECT_FALSE(store->downloadingCode());
    // The prompt for the old base answers late: nothing is followed again.
    packs.preparations[0].started(std::nullopt);
    settle();
    EXPECT_FALSE(store->downloadingCode());
    // The next start prepares the pair into the new base.
    view->startLanguageDownload("pt", "settings");
    settle();
    ASSERT_EQ(packs.preparations.size(), 2u);
    EXPECT_EQ(packs.preparations[1].target, "sv");
    EXPECT_EQ(store->downloadingCode(), "pt");
}

TEST_F(SettingsWindowTest, TheHeaderAndRowsFollowABaseLanguageChangeAtOnce) {
    markSeen(60);
    answers = {{"pt", Status::supported}};
    makeStore();
    makeView();
    view->resize(620, 560);
    settle();
    ASSERT_EQ(find<QLabel>("fixItTitle")->text(), "Portuguese isn't downloaded");
    ASSERT_EQ(find<QLabel>("languagesTileValue")->text(), "2 of 3");

    // The availability service takes its time for the new base (seconds, on a real computer).
    holdAnswers = true;
    auto* picker = visible<QComboBox>("baseLanguagePicker");
    ASSERT_TRUE(picker);
    const int swedish = picker->findData("sv");
    ASSERT_GE(swedish, 0);
    picker->setCurrentIndex(swedish);
    emit picker->activated(swedish);
    settle();
    ASSERT_EQ(store->settings().baseLanguage, "sv");
    // Nothing of the old base is left: no card about its missing language, no count of its
    // languages.
    EXPECT_FALSE(visible<QWidget>("fixItCard"));
    // None of the new base's answers is in yet: English, French, Portuguese and Spanish count.
    EXPECT_EQ(find<QLabel>("languagesTileValue")->text(), "0 of 4");
    // The rows are those of the new base, each with the mode the record gives it.
    view->setTab(HomeTab::languages);
    settle();
    for (const std::string code : {"en", "fr", "pt", "es"}) {
        auto* mode = visible<QComboBox>(QString::fromStdString("languageMode_" + code));
        ASSERT_TRUE(mode) << code;
        EXPECT_EQ(mode->currentText().toStdString(),
                  LanguageModes::title(store->settings().mode(code)))
            << code;
    }

    holdAnswers = false;
    for (auto& answer : heldAnswers) answer();
    settle();
    EXPECT_EQ(find<QLabel>("fixItTitle")->text(), "Portuguese isn't downloaded");
    EXPECT_EQ(find<QLabel>("languagesTileValue")->text(), "3 of 4");
}

TEST_F(SettingsWindowTest, ANewWindowStartsOnTheSettingsTabWithoutSheets) {
    makeStore();
    makeView();
    find<QPushButton>("languagesTabButton")->click();
    EXPECT_EQ(view->tab(), HomeTab::languages);
    find<QPushButton>("settingsTabButton")->click();
    find<QPushButton>("settingsTabButton")->click();  // the selected tab again: no change
    EXPECT_EQ(view->tab(), HomeTab::settings);
    view->setTab(HomeTab::languages);
    visible<QPushButton>("addLanguageButton")->click();
    find<QPushButton>("checkSetupButton")->click();
    settle();
    QPointer<QDialog> add = view->addLanguageSheet();
    QPointer<QDialog> check = view->checkSetupSheet();
    ASSERT_TRUE(add);
    ASSERT_TRUE(check);
    // Onboarding takes the window and gives it back: the content is built afresh.
    view.reset();
    settle();
    EXPECT_FALSE(add);
    EXPECT_FALSE(check);
    makeView();
    EXPECT_EQ(view->tab(), HomeTab::settings);
    EXPECT_FALSE(view->addLanguageSheet());
    EXPECT_FALSE(view->checkSetupSheet());
}

TEST_F(SettingsWindowTest, AddLanguageSheetAddsAndCloses) {
    makeStore();
    makeView();
    view->showAddLanguage();
    AddLanguageSheet* sheet = view->addLanguageSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->findChild<QPushButton*>("addLanguageAdd_fr")) << "already detected";
    sheet->searchField()->setText("swe");
    auto* add = sheet->findChild<QPushButton*>("addLanguageAdd_sv");
    ASSERT_TRUE(add);
    add->click();
    settle();
    EXPECT_FALSE(view->addLanguageSheet());
    const auto& detected = TranslationSettings::load(*shared).detectLanguages;
    EXPECT_EQ(detected.back(), "sv");
    EXPECT_TRUE(lastEvent("language_added"));
}

TEST_F(SettingsWindowTest, TheSettingsTabsSwitchesSaveForOtherProcesses) {
    makeStore();
    makeView();
    visible<QCheckBox>("translateEmailsSwitch")->click();
    visible<QCheckBox>("alwaysShowBannerSwitch")->click();
    const bool banner = store->useInEmailBanner();
    visible<QCheckBox>("inEmailBannerSwitch")->click();
    settle();
    setenv("TOLVANE_EXPECTED_SETTINGS", banner ? "0 1 0" : "0 1 1", 1);
    EXPECT_TRUE(test_support::runChildProcessesTogether("ReadsTheSettingsWindowsSwitches", 1));
    unsetenv("TOLVANE_EXPECTED_SETTINGS");
    std::vector<std::string> settings;
    for (const auto& event : events) {
        if (event.name == "setting_changed")
            settings.push_back(std::get<std::string>(event.properties.at("setting").storage()));
    }
    EXPECT_EQ(settings,
              (std::vector<std::string>{"enabled", "always_show_banner", "in_email_banner"}));
}

TEST_F(SettingsWindowTest, ASettingsFileThatCannotBeReadIsToldAndChangesAreNotShownAsSaved) {
    markSeen(60);
    // Something the program may not read stands at the record's path (as a file of another user
    // does): its settings are kept aside here and put back at the end.
    const auto file = shared->path();
    const auto kept = file.string() + ".test-kept";
    std::filesystem::rename(file, kept);
    std::filesystem::create_directory(file);
    makeStore();
    makeView();
    view->resize(620, 560);
    settle();

    auto* card = visible<QWidget>("fixItCard");
    ASSERT_TRUE(card);
    EXPECT_EQ(find<QLabel>("fixItTitle")->text(), "Tolvane can't read its settings");
    const QString body = find<QLabel>("fixItBody")->text();
    EXPECT_TRUE(body.contains(QString::fromStdString(file.string()))) << body.toStdString();
    EXPECT_TRUE(body.contains("Is a directory")) << body.toStdString();
    // The system refused the file: the remedy is its rights.
    EXPECT_TRUE(body.contains("chmod 600")) << body.toStdString();
    EXPECT_FALSE(find<QPushButton>("fixItButton")->isVisible());
    // The tiles do not claim the defaults as facts.
    for (const char* tile : {"mailTileValue", "languagesTileValue", "monthTileValue"})
        EXPECT_EQ(find<QLabel>(tile)->text(), "Unknown") << tile;

    // The switches cannot save: they are off, and the line above the tabs says why.
    auto* note = visible<QLabel>("settingsLockedNote");
    ASSERT_TRUE(note);
    EXPECT_GT(note->height(), note->fontMetrics().height() - 1);
    auto* translate = visible<QCheckBox>("translateEmailsSwitch");
    ASSERT_TRUE(translate);
    EXPECT_FALSE(translate->isEnabled());
    // A change asked all the same is not shown as made: the switch shows no value, the file's
    // being unknown.
    const bool enabled = store->settings().enabled;
    store->update([](TranslationSettings& s) { s.enabled = !s.enabled; });
    settle();
    EXPECT_EQ(store->settings().enabled, enabled);
    EXPECT_EQ(translate->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(store->settingsFileStatus().ok());

    // Once the file reads again, the window follows it within a sync.
    std::filesystem::remove(file);
    std::filesystem::rename(kept, file);
    clock->advance(TranslationSettingsStore::syncInterval + 0.1);
    settle();
    EXPECT_TRUE(store->settingsFileStatus().ok());
    EXPECT_FALSE(visible<QLabel>("settingsLockedNote"));
    EXPECT_TRUE(visible<QCheckBox>("translateEmailsSwitch")->isEnabled());
    EXPECT_EQ(find<QLabel>("mailTileValue")->text(), "Active in Mail");
    EXPECT_EQ(store->settings().detectLanguages,
              (std::vector<std::string>{"fr", "pt", "es", "en"}));
}

// Rights taken away while the window is open (chmod 000, for a user whose rights count): the
// sync tells the file as one that cannot be read, as a start with it so does, a change asked
// meanwhile is not told as a write the file refused, and the window follows the file within a
// sync once its rights are back.
TEST_F(SettingsWindowTest, ASettingsFileMadeUnreadableWhileTheWindowIsOpenIsToldWithinASync) {
    markSeen(60);
    const auto file = shared->path();
    makeStore();
    makeView();
    view->resize(620, 560);
    settle();
    ASSERT_FALSE(visible<QWidget>("fixItCard"));
    test_support::FileModesCount::letThrough(home.root(), file);
    // The window's own reads and writes, as that user.
    auto asUser = [&](const std::function<void()>& work) {
        test_support::FileModesCount user;
        if (!user.active()) GTEST_SKIP() << "root may not change its file-system user here";
        work();
    };
    auto sync = [&] {
        asUser([&] {
            clock->advance(TranslationSettingsStore::syncInterval + 0.1);
            settle();
        });
    };
    auto cardTitle = [&] {
        return visible<QWidget>("fixItCard") ? find<QLabel>("fixItTitle")->text() : QString();
    };
    sync();
    if (IsSkipped()) return;
    EXPECT_EQ(cardTitle(), "");

    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    sync();
    EXPECT_EQ(store->settingsFileStatus().code(), EACCES);
    EXPECT_EQ(cardTitle(), "Tolvane can't read its settings");
    const QString body = find<QLabel>("fixItBody")->text();
    EXPECT_TRUE(body.contains(QString::fromStdString(file.string()))) << body.toStdString();
    EXPECT_TRUE(body.contains("Permission denied")) << body.toStdString();
    EXPECT_TRUE(visible<QLabel>("settingsLockedNote"));
    auto* translate = visible<QCheckBox>("translateEmailsSwitch");
    ASSERT_TRUE(translate);
    EXPECT_FALSE(translate->isEnabled());

    // A change asked all the same is refused for the read, not told as a write refused.
    asUser([&] {
        store->update([](TranslationSettings& s) { s.enabled = !s.enabled; });
        settle();
    });
    EXPECT_EQ(store->settingsFileStatus().code(), EACCES);
    EXPECT_TRUE(store->settingsSaveStatus().ok());
    EXPECT_EQ(cardTitle(), "Tolvane can't read its settings");

    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    test_support::FileModesCount::letThrough(home.root(), file);
    sync();
    EXPECT_TRUE(store->settingsFileStatus().ok());
    EXPECT_EQ(cardTitle(), "");
    EXPECT_FALSE(visible<QLabel>("settingsLockedNote"));
    EXPECT_TRUE(visible<QCheckBox>("translateEmailsSwitch")->isEnabled());
    EXPECT_EQ(find<QLabel>("mailTileValue")->text(), "Active in Mail");
    EXPECT_EQ(store->settings().detectLanguages,
              (std::vector<std::string>{"fr", "pt", "es", "en"}));
}

TEST_F(SettingsWindowTest, ADamagedSettingsFileIsKeptAndTheCardSaysHowToStartAfreshOrRepairIt) {
    markSeen(60);
    const auto file = shared->path();
    std::filesystem::rename(file, file.string() + ".test-kept");
    std::ofstream(file) << "{\"TolvaneTranslation.Settings\": ";
    makeStore();
    makeView();
    view->resize(620, 560);
    settle();

    ASSERT_TRUE(visible<QWidget>("fixItCard"));
    EXPECT_EQ(find<QLabel>("fixItTitle")->text(), "Tolvane can't read its settings");
    // The Languages tab shows the defaults' rows, but no mode as chosen: they are no one's.
    auto pickerTexts = [&] {
        std::map<std::string, std::string> texts;
        for (auto* picker : view->findChildren<QComboBox*>()) {
            if (!picker->isHidden() && picker->objectName().startsWith("languageMode_"))
                texts[picker->objectName().mid(13).toStdString()] =
                    picker->currentText().toStdString();
        }
        return texts;
    };
    ASSERT_FALSE(pickerTexts().empty());
    for (const auto& [code, text] : pickerTexts()) EXPECT_EQ(text, "") << code;
    const QString body = find<QLabel>("fixItBody")->text();
    EXPECT_TRUE(body.contains(QString::fromStdString(file.string() + " is damaged")))
        << body.toStdString();
    EXPECT_TRUE(body.contains(QString::fromStdString(file.string() + ".damaged")))
        << body.toStdString();
    EXPECT_TRUE(body.contains("repair")) << body.toStdString();
    // Rights are not what is wrong with it.
    EXPECT_FALSE(body.contains("chmod")) << body.toStdString();

    // A change asked all the same leaves the file as it was.
    store->update([](TranslationSettings& s) { s.enabled = !s.enabled; });
    settle();
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "{\"TolvaneTranslation.Settings\": ");

    // Moved aside as the card says, the window starts afresh within a sync.
    std::filesystem::rename(file, file.string() + ".damaged");
    clock->advance(TranslationSettingsStore::syncInterval);
    settle();
    EXPECT_TRUE(store->settingsFileStatus().ok());
    EXPECT_TRUE(visible<QCheckBox>("translateEmailsSwitch")->isEnabled());
    EXPECT_EQ(pickerTexts().at("es"), "When I ask");

    // A repaired copy put back by rename is the window's within a sync.
    std::filesystem::rename(file.string() + ".test-kept", file);
    clock->advance(TranslationSettingsStore::syncInterval);
    settle();
    EXPECT_EQ(pickerTexts(), (std::map<std::string, std::string>{{"fr", "Always translate"},
                                                                 {"pt", "Always translate"},
                                                                 {"es", "Always translate"}}));
}

// While the settings file cannot be read, the Settings tab's switches and "Translate into" show no
// choice: the values are then the defaults', no one's, as the Languages tab's mode pickers show
// none. Within a sync of the file reading again they show what it holds.
TEST_F(SettingsWindowTest, TheSettingsTabShowsNoChoiceWhileTheFileCannotBeRead) {
    markSeen(60);
    writeSettings([](TranslationSettings& s) { s.alwaysShowBanner = true; });
    const auto file = shared->path();
    const auto kept = file.string() + ".test-kept";
    makeStore();
    makeView();
    view->resize(620, 560);
    settle();
    const char* const switches[] = {"translateEmailsSwitch", "alwaysShowBannerSwitch",
                                    "inEmailBannerSwitch"};
    auto shown = [&] {
        std::vector<Qt::CheckState> states;
        for (const char* name : switches) states.push_back(find<QCheckBox>(name)->checkState());
        return states;
    };
    auto* base = find<QComboBox>("baseLanguagePicker");
    const std::vector<Qt::CheckState> fileValues = {
        Qt::Checked, Qt::Checked, store->useInEmailBanner() ? Qt::Checked : Qt::Unchecked};
    const std::vector<Qt::CheckState> noChoice(std::size(switches), Qt::PartiallyChecked);
    ASSERT_EQ(shown(), fileValues);
    ASSERT_EQ(base->currentText(), "English");

    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        // Something the program may not read in its place (as a file of another user).
        {"unreadable", [&] { std::filesystem::create_directory(file); }},
        {"damaged", [&] { std::ofstream(file) << "{\"TolvaneTranslation.Settings\": "; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::rename(file, kept);
        c.spoil();
        clock->advance(TranslationSettingsStore::syncInterval);
        settle();
        ASSERT_FALSE(store->settingsFileStatus().ok());
        EXPECT_EQ(shown(), noChoice);
        EXPECT_EQ(base->currentIndex(), -1);
        EXPECT_EQ(base->currentText(), "");

        std::filesystem::remove_all(file);
        std::filesystem::rename(kept, file);
        clock->advance(TranslationSettingsStore::syncInterval);
        settle();
        EXPECT_EQ(shown(), fileValues);
        EXPECT_EQ(base->currentText(), "English");
    }
}

// A settings file kept in a dotfiles folder and linked into place, damaged: the card names the
// file the link points to and says to move that one aside, not the link. Done as it says, the
// link stays, Tolvane's changes reach the dotfiles folder's file through it, and the damaged copy
// is kept beside it.
TEST_F(SettingsWindowTest, ADamagedFileBehindALinkIsNamedAndMovedAsideWhereItIs) {
    markSeen(60);
    const auto file = shared->path();
    const std::string damaged = "{\"TolvaneTranslation.Settings\": ";
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "a relative link" : "an absolute link");
        const auto dotfiles = home.root() / (relative ? "dotfiles-relative" : "dotfiles");
        const auto target = dotfiles / "tolvane.json";
        std::filesystem::create_directories(dotfiles);
        std::ofstream(target) << damaged;
        std::filesystem::remove(file);
        std::filesystem::create_symlink(
            relative ? std::filesystem::relative(target, file.parent_path()) : target, file);
        makeStore();
        makeView();
        view->resize(620, 560);
        settle();

        ASSERT_TRUE(visible<QWidget>("fixItCard"));
        const QString body = find<QLabel>("fixItBody")->text();
        const std::string aside = target.string() + ".damaged";
        EXPECT_TRUE(body.contains(QString::fromStdString(target.string()))) << body.toStdString();
        EXPECT_TRUE(body.contains(QString::fromStdString(aside))) << body.toStdString();
        EXPECT_FALSE(body.contains(QString::fromStdString(file.string() + ".damaged")))
            << body.toStdString();

        // Done as the card says: the file the link points to moved aside, a file holding an
        // empty set of settings put in its place.
        std::filesystem::rename(target, aside);
        std::ofstream(target) << "{}";
        clock->advance(TranslationSettingsStore::syncInterval);
        settle();
        EXPECT_TRUE(store->settingsFileStatus().ok());
        EXPECT_FALSE(store->settingsFileProblem());
        store->update([](TranslationSettings& s) { s.alwaysShowBanner = !s.alwaysShowBanner; });
        settle();
        EXPECT_TRUE(std::filesystem::is_symlink(file));
        EXPECT_TRUE(test_support::fileContents(target)->find(TranslationSettings::defaultsKey) !=
                    std::string::npos);
        EXPECT_EQ(test_support::fileContents(aside), damaged);
        view.reset();
        store.reset();
        settle();
    }
}

// A file that reads but cannot be written (a disk with no room, here a file-size limit): the card
// says the change was not saved, with the system's reason and the remedy for room, the tiles and
// switches keep the settings the file holds, and the card goes once the file can be written again
// (found by the sync) or a later change is saved.
TEST_F(SettingsWindowTest, ASettingsFileThatReadsButCannotBeWrittenIsToldWithItsReason) {
    markSeen(60);
    const auto file = shared->path();
    makeStore();
    makeView();
    view->resize(620, 560);
    settle();
    const std::string before = *test_support::fileContents(file);
    auto* translate = visible<QCheckBox>("translateEmailsSwitch");
    ASSERT_TRUE(translate);
    const bool enabled = store->settings().enabled;

    auto cardSaysNotSaved = [&] {
        return visible<QWidget>("fixItCard") &&
               find<QLabel>("fixItTitle")->text() == "Tolvane couldn't save your change";
    };
    auto refuseAChange = [&] {
        test_support::FileSizeLimit full;
        translate->click();
        settle();
    };
    refuseAChange();
    auto* card = visible<QWidget>("fixItCard");
    ASSERT_TRUE(card);
    EXPECT_EQ(find<QLabel>("fixItTitle")->text(), "Tolvane couldn't save your change");
    const QString body = find<QLabel>("fixItBody")->text();
    EXPECT_TRUE(body.contains(QString::fromStdString(file.string() + " couldn't be written")))
        << body.toStdString();
    EXPECT_TRUE(body.contains("File too large")) << body.toStdString();
    // A limit on file sizes, which no room on a disk mends.
    EXPECT_TRUE(body.contains("A limit on file sizes refuses a file that large"))
        << body.toStdString();
    EXPECT_TRUE(body.contains("ulimit -f")) << body.toStdString();
    EXPECT_FALSE(body.contains("Free some space")) << body.toStdString();
    // Neither the read remedy nor the damaged file's.
    EXPECT_FALSE(body.contains("can't be read")) << body.toStdString();
    EXPECT_FALSE(body.contains("chmod")) << body.toStdString();
    EXPECT_FALSE(body.contains("repair")) << body.toStdString();
    // What is shown is what the file holds: true tiles, switches that can be tried again, the
    // refused change not shown as made, and the file as it was.
    EXPECT_EQ(find<QLabel>("mailTileValue")->text(), "Active in Mail");
    EXPECT_FALSE(visible<QLabel>("settingsLockedNote"));
    EXPECT_TRUE(translate->isEnabled());
    EXPECT_EQ(translate->isChecked(), enabled);
    EXPECT_EQ(store->settings().enabled, enabled);
    EXPECT_TRUE(store->settingsFileStatus().ok());
    EXPECT_EQ(store->settingsSaveStatus().code(), EFBIG);
    EXPECT_EQ(test_support::fileContents(file), before);

    // The sync keeps the card while the file still cannot be written, and drops it once it can.
    {
        test_support::FileSizeLimit full;
        clock->advance(TranslationSettingsStore::syncInterval + 0.1);
        settle();
    }
    EXPECT_TRUE(cardSaysNotSaved());
    clock->advance(TranslationSettingsStore::syncInterval + 0.1);
    settle();
    EXPECT_TRUE(store->settingsSaveStatus().ok());
    EXPECT_FALSE(cardSaysNotSaved());
    EXPECT_EQ(test_support::fileContents(file), before);

    // Refused again, then saved: the card goes with the change that was saved.
    refuseAChange();
    EXPECT_TRUE(cardSaysNotSaved());
    translate->click();
    settle();
    EXPECT_TRUE(store->settingsSaveStatus().ok());
    EXPECT_FALSE(cardSaysNotSaved());
    EXPECT_EQ(store->settings().enabled, !enabled);
    EXPECT_EQ(TranslationSettings::load(*UserDefaults::atPath(file)).enabled, !enabled);
}

TEST(ChildProcess, ReadsTheSettingsWindowsSwitches) {
    CHILD_PROCESS_ONLY();
    auto shared = TranslationSettings::sharedDefaults();
    const auto settings = TranslationSettings::load(*shared);
    const bool banner = shared->boolean(BannerSettings::defaultsKey);
    const std::string seen = std::string(settings.enabled ? "1" : "0") + " " +
                             (settings.alwaysShowBanner ? "1" : "0") + " " + (banner ? "1" : "0");
    EXPECT_EQ(seen, getenv("TOLVANE_EXPECTED_SETTINGS"));
}

TEST_F(SettingsWindowTest, ClearCacheAndSenderRulesReachTheFiles) {
    auto cache = TranslationStorage::cacheDirectory();
    ASSERT_TRUE(cache);
    std::ofstream(*cache / (std::string(64, '1') + ".tvc")) << "{}";
    std::ofstream(*cache / (std::string(64, '2') + ".tvc")) << "{}";
    TranslationOverride always;
    always.mode = TranslationOverride::Mode::always;
    TranslationOverride never;
    never.mode = TranslationOverride::Mode::never;
    ASSERT_TRUE(TranslationOverrides::senders().set(always, "anna@example.org"));
    ASSERT_TRUE(TranslationOverrides::senders().set(never, "news@example.com"));
    makeStore(true);
    makeView();
    const int64_t generation = TranslationStorage::cacheGeneration();

    visible<QPushButton>("clearCacheButton")->click();
    settle();
    EXPECT_TRUE(std::filesystem::is_empty(*cache));
    EXPECT_GT(TranslationStorage::cacheGeneration(), generation);

    ASSERT_EQ(store->senderRules().size(), 2u);
    const std::string first = store->senderRules()[0].address;
    visible<QToolButton>("senderRuleRemove0")->click();
    settle();
    TranslationOverrides fromFile(TranslationStorage::senderRulesURL());
    EXPECT_FALSE(fromFile.lookup(first));
    EXPECT_EQ(fromFile.count(), 1u);
    visible<QToolButton>("senderRuleRemove0")->click();
    settle();
    EXPECT_EQ(TranslationOverrides(TranslationStorage::senderRulesURL()).count(), 0u);
    EXPECT_TRUE(visible<QLabel>("sendersEmptyText"));
    EXPECT_FALSE(visible<QPushButton>("resetChoicesButton")->isEnabled());
    EXPECT_EQ(visible<QPushButton>("resetChoicesButton")->text(), "Reset Per-Email Choices (0)");
}

// A removed sender rule is announced to the extension in Mail (which then asks Mail to show the
// open message again), as the popup's own rule changes reload it.
TEST_F(SettingsWindowTest, RemovingASenderRuleIsAnnouncedToMail) {
    TranslationOverride never;
    never.mode = TranslationOverride::Mode::never;
    ASSERT_TRUE(TranslationOverrides::senders().set(never, "news@example.com"));
    DispatchSemaphore announced(0);
    const Notify::Token token =
        Notify::registerDispatch(TranslationOverrides::changedNotification,
                                 DispatchQueue::global(QoS::utility), [&] { announced.signal(); });
    ASSERT_NE(token, 0u);
    makeStore(true);
    makeView();

    visible<QToolButton>("senderRuleRemove0")->click();
    settle();
    EXPECT_TRUE(announced.wait(10.0));
    Notify::cancel(token);
}

// Mail rewrites the extension's status record about every 30 s; a picker the user holds open
// must not be rebuilt or refilled under them, on either tab.
TEST_F(SettingsWindowTest, LanguagesTabListsChosenLanguagesAndDefaultsThatReachTheBase) {
    writeSettings([](TranslationSettings& s) {
        s.baseLanguage = "en";
        s.detectLanguages = {"en", "es", "fr", "de", "ru", "ja", "sv"};
        s.translateLanguages = {"es"};
        s.neverLanguages = std::vector<std::string>{"ja"};
    });
    answers["ja"] = Status::unsupported;
    makeStore();
    makeView();
    view->setTab(HomeTab::languages);
    settle();
    auto shownRows = [this] {
        std::vector<std::string> codes;
        for (const char* code : {"en", "es", "fr", "de", "ru", "ja", "sv"}) {
            if (visible<QWidget>(QStringLiteral("languageRow_%1").arg(code))) codes.push_back(code);
        }
        return codes;
    };
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"en", "es", "fr", "ja", "sv"}));
    // The base language's own row: marked, never translated, and not removable.
    ASSERT_TRUE(visible<QLabel>("languageDetail_en"));
    EXPECT_EQ(visible<QLabel>("languageDetail_en")->text(), "Base language");
    ASSERT_TRUE(visible<QLabel>("languageNeverTranslated_en"));
    EXPECT_EQ(visible<QLabel>("languageNeverTranslated_en")->text(), "Never translated");
    EXPECT_FALSE(visible<QComboBox>("languageMode_en"));
    ASSERT_TRUE(visible<QToolButton>("languageRemove_en"));
    EXPECT_FALSE(visible<QToolButton>("languageRemove_en")->isEnabled());
    EXPECT_FALSE(visible<QLabel>("languageDetail_fr"))
        << "a language in no list is not translated: no line about its pack";
    const QString claim = "Only languages Apertium can translate are listed.";
    ASSERT_TRUE(visible<QLabel>("languagesFooterText0"));
    EXPECT_FALSE(visible<QLabel>("languagesFooterText0")->text().endsWith(claim))
        << "Japanese is shown and can't be translated";

    visible<QToolButton>("languageRemove_ja")->click();
    settle();
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"en", "es", "fr", "sv"}));
    ASSERT_TRUE(visible<QLabel>("languagesFooterText0"));
    EXPECT_TRUE(visible<QLabel>("languagesFooterText0")->text().endsWith(claim));
}

TEST_F(SettingsWindowTest, InstalledLanguagesThatCannotBeOpenedSayWhyInTheWindow) {
    makeStore();
    makeView();
    view->setTab(HomeTab::languages);
    settle();
    auto* open = visible<QPushButton>("openTranslationLanguagesButton");
    ASSERT_TRUE(open);
    EXPECT_FALSE(visible<QLabel>("openTranslationLanguagesProblem"));

    openProblem = "Failed to find default application for content type 'inode/directory'";
    open->click();
    settle();
    EXPECT_EQ(openedLanguages, 1);
    auto* problem = visible<QLabel>("openTranslationLanguagesProblem");
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->text(),
              "Couldn't open the folder /usr/share/apertium/modes: Failed to find default "
              "application for content type 'inode/directory'.");

    openProblem.reset();
    open->click();
    settle();
    EXPECT_EQ(openedLanguages, 2);
    EXPECT_FALSE(visible<QLabel>("openTranslationLanguagesProblem")) << "opened this time";
}

// Whether a click at the middle of `target` reaches it (and not another widget's area over it).
bool reachable(QWidget* target) {
    if (!target || !target->isVisible()) return false;
    const QPoint middle = target->mapToGlobal(target->rect().center());
    QWidget* hit = QApplication::widgetAt(middle);
    return hit == target || (hit && target->isAncestorOf(hit));
}

TEST_F(SettingsWindowTest, ClicksReachAddLanguageAndThePickersAfterEveryRefresh) {
    answers["pt"] = Status::supported;  // not downloaded: its row gets a download button
    makeStore();
    makeView();
    view->setTab(HomeTab::languages);
    settle();
    auto check = [this](const char* when) {
        SCOPED_TRACE(when);
        QCoreApplication::processEvents();
        settle();
        EXPECT_TRUE(reachable(visible<QPushButton>("addLanguageButton")));
        for (const auto& code : store->settings().detectLanguages) {
            auto* picker = visible<QComboBox>(QString::fromStdString("languageMode_" + code));
            if (picker) {
                EXPECT_TRUE(reachable(picker)) << code;
            }
        }
    };
    // The check itself: a widget laid over the button takes the click.
    QPointer<QPushButton> add = visible<QPushButton>("addLanguageButton");
    ASSERT_TRUE(add);
    auto* cover = new QWidget(add->parentWidget());
    cover->setGeometry(add->geometry());
    cover->show();
    cover->raise();
    QCoreApplication::processEvents();
    EXPECT_FALSE(reachable(add));
    delete cover;
    check("first shown");
    store->refreshStatuses();
    check("statuses refreshed");
    store->addLanguage("sv");
    check("a language added");
    store->removeLanguage("fr");
    check("a language removed");
    store->update([](TranslationSettings& s) { s.baseLanguage = "es"; });
    check("the base language changed");
    store->update([](TranslationSettings& s) { s.baseLanguage = "en"; });
    check("and back");
}

TEST_F(SettingsWindowTest, AnOpenPickerSurvivesAStatusChange) {
    markSeen(60);
    makeStore();
    makeView();
    auto statusChanges = [this] {
        clock->advance(30);
        markSeen(0);
        store->syncTick();
        settle();
        clock->advance(1);
        store->reload();  // the application coming to the front reloads as well
        settle();
    };

    QPointer<QComboBox> base = visible<QComboBox>("baseLanguagePicker");
    ASSERT_TRUE(base);
    base->showPopup();
    ASSERT_TRUE(base->view()->isVisible());
    // The user has moved to French in the open list, not chosen it yet.
    const int french = base->findData(QStringLiteral("fr"));
    ASSERT_GE(french, 0);
    base->view()->setCurrentIndex(base->model()->index(french, 0));
    statusChanges();
    ASSERT_TRUE(base);
    EXPECT_TRUE(base->view()->isVisible()) << "\"Translate into\" stays open";
    EXPECT_EQ(base->view()->currentIndex().row(), french) << "the user's place in the list stays";
    EXPECT_EQ(base->currentData().toString(), "en");
    base->hidePopup();

    view->setTab(HomeTab::languages);
    settle();
    QPointer<QComboBox> mode = visible<QComboBox>("languageMode_pt");
    ASSERT_TRUE(mode);
    mode->showPopup();
    ASSERT_TRUE(mode->view()->isVisible());
    statusChanges();
    ASSERT_TRUE(mode) << "the row is updated in place, not rebuilt";
    EXPECT_TRUE(mode->view()->isVisible());
    mode->hidePopup();

    // A change the rows show still reaches the same picker.
    writeSettings([](TranslationSettings& s) { s.translateLanguages = {"fr", "es", "en"}; });
    clock->advance(2);
    store->syncTick();
    settle();
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode, visible<QComboBox>("languageMode_pt"));
    EXPECT_EQ(mode->currentText().toStdString(),
              LanguageModes::title(TranslationSettings::LanguageMode::onRequest));
}

// Scrolling the Languages tab with the wheel, the pointer held still over the column of mode
// pickers, brings one picker after another under the pointer: none of them changes, and the list
// scrolls down and back up.
TEST_F(SettingsWindowTest, ScrollingTheLanguagesListWithTheWheelChangesNoMode) {
    writeSettings([](TranslationSettings& s) {
        s.detectLanguages = {"fr", "pt", "es", "en", "de", "it", "nl", "sv", "pl", "ru", "ja"};
        s.translateLanguages = {"fr", "pt", "es", "en", "de"};
        s.onRequestLanguages = std::vector<std::string>{"it", "nl", "sv"};
        s.neverLanguages = std::vector<std::string>{"pl", "ru", "ja"};
    });
    makeStore();
    makeView();
    view->resize(620, 560);
    view->setTab(HomeTab::languages);
    QApplication::setActiveWindow(view.get());
    settle();
    QCoreApplication::processEvents();
    auto modes = [this] {
        std::map<std::string, std::string> shown;
        for (const auto& code : store->settings().detectLanguages) {
            auto* picker = visible<QComboBox>(QString::fromStdString("languageMode_" + code));
            shown[code] = picker ? picker->currentText().toStdString() : "(no picker)";
            shown[code] += " / " + LanguageModes::title(store->settings().mode(code));
        }
        return shown;
    };
    const auto modesBefore = modes();
    const auto fileBefore = test_support::fileContents(shared->path());
    QScrollArea* area = nullptr;
    for (auto* candidate : view->findChildren<QScrollArea*>()) {
        if (candidate->isVisible() && candidate->isAncestorOf(visible<QWidget>("languagesTab")))
            area = candidate;
    }
    ASSERT_TRUE(area);
    auto* first = visible<QComboBox>("languageMode_fr");
    ASSERT_TRUE(first);
    // The pointer over the pickers' column, halfway down the list's view.
    const QPoint pointer(first->mapTo(area->viewport(), first->rect().center()).x(),
                         area->viewport()->height() / 2);
    std::set<QWidget*> passedUnder;
    int lowest = 0;
    std::vector<int> notches(12, -1);  // down the list, then back up
    notches.insert(notches.end(), 12, 1);
    for (int notch : notches) {
        QWidget* under = area->viewport()->childAt(pointer);
        for (QWidget* w = under; w; w = w->parentWidget()) {
            if (qobject_cast<QComboBox*>(w)) passedUnder.insert(w);
        }
        test_support::turnWheel(*area->viewport(), notch, pointer);
        settle();
        lowest = std::max(lowest, area->verticalScrollBar()->value());
    }
    EXPECT_GE(passedUnder.size(), 3u) << "too few pickers passed under the pointer";
    EXPECT_GT(lowest, 0) << "the list did not scroll";
    EXPECT_EQ(area->verticalScrollBar()->value(), 0) << "the list did not scroll back";
    EXPECT_EQ(modes(), modesBefore);
    EXPECT_EQ(test_support::fileContents(shared->path()), fileBefore);
}

TEST_F(SettingsWindowTest, TilesFollowTheClockEveryMinute) {
    markSeen(0);
    makeStore();
    makeView();
    EXPECT_EQ(visible<QLabel>("mailTileCaption")->text(), "Last used just now");
    clock->advance(HomeHeaderView::tileRefreshInterval);
    settle();
    EXPECT_EQ(visible<QLabel>("mailTileCaption")->text(), "Last used 1 minute ago");
}

}  // namespace
}  // namespace tolvane
