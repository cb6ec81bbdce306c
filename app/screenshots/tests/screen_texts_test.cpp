// Every window, sheet and panel the application shows (the screenshot set: the first-run steps,
// the setup panel, the Check Setup sheet, the settings window's tabs and the add-language sheet)
// and the shell's dialogs, alerts and menu take their texts from the catalogue: with a translator
// that marks every lookup, no text a user reads is left unmarked, other than the data shown in it;
// and every text they look up is an entry of the translators' template, whichever way its key
// reached the lookup.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWidget>
#include <memory>
#include <optional>
#include <set>

#include "app/onboarding/download_strip.h"
#include "app/onboarding/download_strip_model.h"
#include "app/onboarding/sample_text.h"
#include "app/screenshots/screenshot.h"
#include "app/settings/language_downloads.h"
#include "app/shell/update_dialogs.h"
#include "app/shell/updater.h"
#include "platform/appkit/catalogue_translations.h"
#include "platform/appkit/testing/catalogue_recorder.h"
#include "platform/appkit/testing/visible_texts.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/operating_system.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/packages/language_packs.h"
#include "platform/translation/translation_service.h"
#include "shared/app_info.h"
#include "shared/text_catalogue.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

using test_support::CatalogueRecorder;
using test_support::MarkingTranslator;
using test_support::TemporaryHome;
using test_support::visibleTexts;

class ScreenTextsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home_ = new TemporaryHome;
        home_->setEnvironment("LANG", "en_US.UTF-8");
        home_->setEnvironment("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tolvane-screen-texts";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        QApplication::setStyle("Fusion");
        TextCatalogue::setLookup(&CatalogueTranslations::lookup);
        CatalogueTranslations::install();  // as the program does at start, before any marking
    }

    // Data a screen shows besides its texts: language names, numbers, sizes, versions,
    // addresses, and the sample e-mails' own words.
    static bool isData(const QString& text) {
        static const std::set<std::string> names = [] {
            std::set<std::string> all;
            for (const auto& code : TranslationSettings::knownLanguages())
                all.insert(TranslationSettings::displayName(code));
            for (const auto& code : TranslationSettings::notYetTranslatableLanguages("en"))
                all.insert(TranslationSettings::displayName(code));
            for (const auto& code : TranslationSettings::defaultDetectLanguages())
                all.insert(TranslationSettings::displayName(code));
            for (const auto& code : LanguagePacks::supportedLanguages(
                     TranslationService::shared()))  // "Translate into"
                all.insert(TranslationSettings::displayName(code));
            for (const char* code : {"en", "es", "fr", "de", "it", "pt", "ca"})
                all.insert(TranslationSettings::displayName(code));
            return all;
        }();
        if (names.count(text.trimmed().toStdString())) return true;
        bool letters = false;
        for (QChar c : text) letters = letters || c.isLetter();
        if (!letters) return true;  // numbers, sizes, symbols
        // The build's version and channel, the system's name, sizes, and the sample e-mails'
        // own words in their foreign language.
        static const QStringList shown = {
            QString::fromStdString(AppInfo::summaryLine()),
            QString::fromStdString(AppInfo::displayName(AppInfo::channel())),
            QString::fromStdString(OperatingSystem::displayName()),
        };
        if (shown.contains(text.trimmed())) return true;
        if (text.startsWith("Tolvane ") && text.endsWith(shown[1])) return true;  // any version
        if (text.endsWith(" bytes") || text.endsWith(" KB") || text.endsWith(" MB")) return true;
        for (const auto& code : {"es", "fr", "it", "pt", "ca", "de"}) {
            const SampleText::Email sample = SampleText::email(code);
            if (text == QString::fromStdString(sample.subject) ||
                text == QString::fromStdString(sample.body))
                return true;
        }
        return text.contains('@') || text.startsWith("1.") || text == "Tolvane" || text == "local";
    }

    static void expectEveryTextMarked(QWidget* widget, const std::string& where) {
        for (const QString& text : visibleTexts(widget)) {
            if (MarkingTranslator::isMarked(text) || isData(text)) continue;
            ADD_FAILURE() << where << ": \"" << text.toStdString() << "\" skips the catalogue";
        }
    }

    // Every text `recorder` heard of is an entry of the translators' template.
    static void expectEveryLookupCatalogued(const CatalogueRecorder& recorder) {
        EXPECT_FALSE(recorder.recorded().empty());
        for (const std::string& missing :
             recorder.missingFrom(TOLVANE_SOURCE_DIR "/resources/translations/tolvane.ts"))
            ADD_FAILURE() << "looked up but not in the catalogue: " << missing;
    }

    static TemporaryHome* home_;
};

TemporaryHome* ScreenTextsTest::home_ = nullptr;

TEST_F(ScreenTextsTest, EveryWindowSheetAndPanelTakesItsTextsFromTheCatalogue) {
    MarkingTranslator marking;
    QCoreApplication::installTranslator(&marking);
    CatalogueRecorder recorder;
    std::vector<Screenshot> shots = shellScreenshots();
    for (auto& shot : onboardingScreenshots()) shots.push_back(std::move(shot));
    for (auto& shot : setupScreenshots()) shots.push_back(std::move(shot));
    for (auto& shot : settingsScreenshots()) shots.push_back(std::move(shot));
    ASSERT_GE(shots.size(), 8u);
    for (const auto& shot : shots) {
        std::unique_ptr<QWidget> widget(shot.build());
        widget->show();
        QApplication::processEvents();
        expectEveryTextMarked(widget.get(), shot.fileName);
        EXPECT_FALSE(visibleTexts(widget.get()).isEmpty()) << shot.fileName;
    }
    expectEveryLookupCatalogued(recorder);
    QCoreApplication::removeTranslator(&marking);
}

// The pictures offer what this computer offers: languages the route table brings into English,
// never one it cannot translate.
TEST_F(ScreenTextsTest, TheLanguagesPictureOffersOnlyLanguagesThatReachEnglish) {
    const auto offered = TranslationSettings::offeredLanguages("en");
    for (const auto& shot : onboardingScreenshots()) {
        if (shot.fileName != "onboarding-languages.png") continue;
        std::unique_ptr<QWidget> widget(shot.build());
        widget->show();
        QApplication::processEvents();
        const auto chips = widget->findChildren<QWidget*>(QRegularExpression("^languageChip-"),
                                                          Qt::FindChildrenRecursively);
        ASSERT_GE(chips.size(), 5);
        for (QWidget* chip : chips) {
            const std::string code = chip->objectName().mid(13).toStdString();
            EXPECT_NE(std::find(offered.begin(), offered.end(), code), offered.end())
                << code << " cannot be translated into English here";
        }
        return;
    }
    FAIL() << "no picture of the Languages step";
}

// The settings window's and Check Setup's pictures show languages this computer translates
// into English (and English itself), so none shows a state of a language it cannot translate.
TEST_F(ScreenTextsTest, TheSettingsAndSetupPicturesShowOnlyLanguagesThatReachEnglish) {
    auto offered = TranslationSettings::offeredLanguages("en");
    offered.push_back("en");
    std::vector<Screenshot> shots = setupScreenshots();
    for (auto& shot : settingsScreenshots()) shots.push_back(std::move(shot));
    int rows = 0;
    for (const auto& shot : shots) {
        std::unique_ptr<QWidget> widget(shot.build());
        widget->show();
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            MainQueue::drain();
        }
        const QRegularExpression languageRow("^(?:languageRow_|checkRow-language-)(.+)$");
        for (QWidget* row : widget->findChildren<QWidget*>(languageRow)) {
            ++rows;
            const std::string code = languageRow.match(row->objectName()).captured(1).toStdString();
            EXPECT_NE(std::find(offered.begin(), offered.end(), code), offered.end())
                << shot.fileName << ": " << code << " cannot be translated into English here";
        }
    }
    EXPECT_GE(rows, 4);
}

TEST_F(ScreenTextsTest, TheUpdateDialogsAndTheRestartMailAlertTakeTheirTextsFromTheCatalogue) {
    MarkingTranslator marking;
    QCoreApplication::installTranslator(&marking);
    CatalogueRecorder recorder;
    AppcastItem item;
    item.version = "2.0.0";
    UpdateDialogs dialogs;
    dialogs.showUpdateFound(item, {}, [](bool) {});
    dialogs.showUpdateNotFound({});
    dialogs.showUpdaterError("The feed could not be read.", {});
    UpdateDialogs::showRestartMailAlert(Updater::restartMailAlert(), [] {});
    QApplication::processEvents();
    int boxes = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box) continue;
        ++boxes;
        QStringList texts = visibleTexts(box);
        texts << box->informativeText();
        for (const QString& text : texts) {
            // The error's own message comes from the updater, not from a screen.
            if (text == "The feed could not be read.") continue;
            EXPECT_TRUE(MarkingTranslator::isMarked(text) || text.trimmed().isEmpty())
                << box->objectName().toStdString() << ": \"" << text.toStdString() << "\"";
        }
        box->close();
    }
    EXPECT_EQ(boxes, 4);
    expectEveryLookupCatalogued(recorder);
    QCoreApplication::removeTranslator(&marking);
}

// What the pictures' fixed data may not show: the download strip's buttons for a language to
// download and for one whose download stalled, and every distribution channel's name.
TEST_F(ScreenTextsTest, TheDownloadStripAndTheChannelNamesTakeTheirTextsFromTheCatalogue) {
    MarkingTranslator marking;
    QCoreApplication::installTranslator(&marking);
    CatalogueRecorder recorder;
    LanguageDownloads::Services services;
    services.clock = std::make_shared<FakeClock>();
    LanguageDownloads downloads(services);
    downloads.setTarget("en");
    downloads.setStatusForTesting("fr", LanguageDownloads::Status::notDownloaded);
    {
        DownloadStrip strip(downloads, {"fr"});
        strip.show();
        QApplication::processEvents();
        expectEveryTextMarked(&strip, "download strip");
    }
    const auto buttons = DownloadStripModel::buttons(
        {"fr", "es"}, {{"fr", LanguageDownloads::Status::notDownloaded}}, {"es"});
    ASSERT_EQ(buttons.size(), 2u);
    for (const auto& button : buttons)
        EXPECT_TRUE(MarkingTranslator::isMarked(QString::fromStdString(button.title)))
            << button.title;
    for (auto channel : {AppInfo::Channel::local, AppInfo::Channel::testFlight,
                         AppInfo::Channel::appStore, AppInfo::Channel::direct})
        (void)AppInfo::displayName(channel);
    EXPECT_TRUE(recorder.recorded().count({"SharedTexts", "tolvane.app download"}));
    expectEveryLookupCatalogued(recorder);
    QCoreApplication::removeTranslator(&marking);
}

// A locale with its own catalogue (a tiny one made here; none is shipped) changes what a screen
// shows at once, through the lookup installed at start; without it, the English catalogue shows
// this system's words again.
TEST_F(ScreenTextsTest, ALocalesCatalogueChangesTheScreensWithoutRestartingTheLookup) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString source = folder.filePath("tolvane_de.ts");
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context><name>SettingsTexts</name>
<message><source>Languages</source><translation>Sprachen</translation></message>
</context>
<context><name>SetupTexts</name>
<message><source>Apple can't translate %@ into %@</source><translation>%@ lässt sich nicht in %@ übersetzen</translation></message>
</context>
</TS>
)");
    }
    const QString compiled = folder.filePath("tolvane_de.qm");
    ASSERT_EQ(QProcess::execute(TOLVANE_LRELEASE, {"-silent", source, "-qm", compiled}), 0);

    const auto settingsTab = [] {
        for (auto& shot : settingsScreenshots()) {
            std::unique_ptr<QWidget> widget(shot.build());
            return visibleTexts(widget.get());
        }
        return QStringList();
    };
    const TextCatalogue setup("SetupTexts");
    EXPECT_TRUE(settingsTab().contains("Languages"));
    EXPECT_EQ(setup.format("Apple can't translate %@ into %@", {"Basque", "English"}),
              "Apertium can't translate Basque into English")
        << "English words this system's truth";

    QTranslator german;
    ASSERT_TRUE(german.load(QLocale(QLocale::German), "tolvane", "_", folder.path()));
    QCoreApplication::installTranslator(&german);
    EXPECT_TRUE(settingsTab().contains("Sprachen"));
    EXPECT_FALSE(settingsTab().contains("Languages"));
    EXPECT_EQ(setup.format("Apple can't translate %@ into %@", {"Baskisch", "Englisch"}),
              "Baskisch lässt sich nicht in Englisch übersetzen");
    EXPECT_EQ(setup.localized("Run Test"), "Run Test") << "a text it lacks falls back to English";

    QCoreApplication::removeTranslator(&german);
    EXPECT_TRUE(settingsTab().contains("Languages"));
}

}  // namespace
}  // namespace tolvane
