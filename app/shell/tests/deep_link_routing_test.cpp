/*
 * Follows links from the moment the application receives them to their effect on windows, tabs and
 * download requests. A link goes into a store that holds one pending address; a window takes it
 * from there, and a routed link reloads the translation store and may request a download. The
 * tests vary what exists when the link arrives: an open window, a background launch without one,
 * or a window closed while a download keeps the program alive. Most effects are read from the log,
 * so each capture starts just before the links are sent.
 */
#include <QLabel>
#include <QMainWindow>

#include "app/settings/translation_settings_store.h"
#include "app/settings/translation_settings_view.h"
#include "app/setup/mail_setup_panel.h"
#include "app/shell/tests/tolvane_app_fixture.h"
#include "app/shell/tolvane_deep_link_store.h"
#include "app/shell/tolvane_root_content.h"
#include "app/shell/tolvane_window_store.h"
#include "platform/foundation/logger.h"

namespace tolvane {
namespace {

class DeepLinkRoutingTest : public TolvaneAppFixture {
  protected:
    void SetUp() override {
        TolvaneAppFixture::SetUp();
        // Onboarding is completed before any test calls launch(), so links meet the ordinary
        // settings window.
        finishOnboarding();
    }

    // Takes the codes from the log in the order they were requested. The code is whatever follows
    // the last space, so "Download requested for es" gives "es".
    std::vector<std::string> requestedDownloads(const LogCapture& log) {
        std::vector<std::string> codes;
        for (const auto& record : log.matching("Download requested for ")) {
            codes.push_back(record.message.substr(record.message.rfind(' ') + 1));
        }
        return codes;
    }
};

// What a link does to a running application with its window and the setup panel open.
TEST_F(DeepLinkRoutingTest, LinksAndTheirEffects) {
    struct Case {
        std::string url;
        bool routed;  // window shown, others closed, store reloaded
        std::optional<std::string> download;
    };
    // Routing and downloading are judged separately: "xx" still shows the window but requests
    // nothing. With fr and es in one link the first counts, and a wrong scheme or host stops both
    // effects.
    const Case cases[] = {
        {"tolvane://settings", true, std::nullopt},
        {"TOLVANE://SETTINGS", true, std::nullopt},
        {"tolvane://settings?download=es", true, "es"},
        {"Tolvane://Settings?download=es", true, "es"},
        {"tolvane://settings?Download=es", true, std::nullopt},
        {"tolvane://settings?download=", true, std::nullopt},
        {"tolvane://settings?download", true, std::nullopt},
        {"tolvane://settings?download=xx", true, std::nullopt},
        {"tolvane://settings?download=no", true, "no"},
        {"tolvane://settings?download=fr&download=es", true, "fr"},
        {"tolvane://other?download=es", false, std::nullopt},
        {"https://settings?download=es", false, std::nullopt},
    };
    launch();
    QMainWindow* window = groupWindows().front();
    auto* tabs = window->findChild<TranslationSettingsView*>("translationSettingsView");
    ASSERT_TRUE(tabs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Every row starts from the same state, with the panel open and the settings tab chosen.
        // Otherwise the effect of one row could pass for that of the next.
        app->mailSetupPanel().show();
        tabs->setTab(TranslationSettingsView::HomeTab::settings);
        // The count grows over the whole run, so each row compares with its own starting value.
        const int reloads = app->translationStore().reloadCount();
        LogCapture log;
        application().openURLs({c.url});
        settle();
        EXPECT_EQ(log.matching("application:open urls=1 windows=").size(), 1u);
        // The two windows are the main window and the setup panel, both open when the link is
        // handled.
        EXPECT_EQ(log.matching("Received url=" + c.url + " windows=2").size(), 1u);
        EXPECT_EQ(app->translationStore().reloadCount(), reloads + (c.routed ? 1 : 0));
        EXPECT_EQ(app->mailSetupPanel().isShown(), !c.routed) << "the panel is another window";
        EXPECT_EQ(requestedDownloads(log),
                  c.download ? std::vector<std::string>{*c.download} : std::vector<std::string>{});
        EXPECT_FALSE(app->translationStore().downloadRequest()) << "the window took the request";
        // Only a link with an accepted download moves to the languages tab; a plain settings link
        // leaves the tab as it was.
        EXPECT_EQ(tabs->tab(), c.download ? TranslationSettingsView::HomeTab::languages
                                          : TranslationSettingsView::HomeTab::settings);
        EXPECT_EQ(groupWindows().size(), 1u);
        EXPECT_FALSE(app->deepLinkStore().pendingURL());
        // A routed link has closed the panel already. After an ignored one it is still open and is
        // closed here.
        if (!c.routed) app->mailSetupPanel().close();
        if (c.routed) {
            EXPECT_EQ(application().activationPolicy(), ActivationPolicy::regular);
        }
    }
}

TEST_F(DeepLinkRoutingTest, ALinkInTheBackgroundOpensAWindowAndIsRoutedThere) {
    launch({"--launched-at-login"});
    ASSERT_TRUE(application().windows().empty());
    LogCapture log;
    application().openURLs({"tolvane://settings?download=es"});
    settle();
    EXPECT_EQ(application().activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(workspace->openedApplications.size(), 1u) << "the bundle is opened: a reopen";
    ASSERT_EQ(groupWindows().size(), 1u);
    EXPECT_EQ(app->windowStore().mainWindow(), groupWindows().front());
    // No window existed when the link arrived. The count is logged at that moment, before the
    // reopen creates one.
    EXPECT_EQ(log.matching("application:open urls=1 windows=0").size(), 1u);
    EXPECT_EQ(requestedDownloads(log), std::vector<std::string>{"es"});
    EXPECT_FALSE(app->deepLinkStore().pendingURL());
}

TEST_F(DeepLinkRoutingTest, OnlyTheLastOfSeveralLinksWaitingForAWindowIsRouted) {
    launch({"--launched-at-login"});
    LogCapture log;
    application().openURLs({"tolvane://settings?download=fr", "tolvane://settings?download=es"});
    settle();
    // The pending store has room for one address, so the second link replaces the first before a
    // window can take either. That leaves one receipt, for es.
    EXPECT_EQ(log.matching("Received url=").size(), 1u);
    EXPECT_EQ(requestedDownloads(log), std::vector<std::string>{"es"});
}

TEST_F(DeepLinkRoutingTest, SeveralLinksWithAWindowAreRoutedInTurn) {
    launch();
    LogCapture log;
    application().openURLs({"tolvane://settings?download=fr", "tolvane://settings?download=es"});
    settle();
    // With a window open each link is taken before the next one can replace it, so both requests
    // appear, in the order sent.
    EXPECT_EQ(requestedDownloads(log), (std::vector<std::string>{"fr", "es"}));
}

TEST_F(DeepLinkRoutingTest, ALinkWaitsForAWindowAndSurvivesTheClosingOfWindows) {
    launch();
    // Closing the last window would otherwise end the program. A download in progress keeps it
    // running with no window.
    downloads.setStatusForTesting("es",
                                  LanguageDownloads::Status::downloading);  // keeps it running
    groupWindows().front()->close();
    settle();
    // A link stored while no window exists waits in the process-wide store.
    app->deepLinkStore().setPendingURL("tolvane://settings?download=pt");
    EXPECT_TRUE(app->deepLinkStore().pendingURL());
    LogCapture log;
    // Reopening creates a window, and that window takes the waiting link. Until then the link must
    // stay in the store.
    application().reopen();
    settle();
    EXPECT_EQ(requestedDownloads(log), std::vector<std::string>{"pt"});
    EXPECT_FALSE(app->deepLinkStore().pendingURL());
}

TEST_F(DeepLinkRoutingTest, ALinkWithNoWindowInTheRegularPolicyOpensOne) {
    launch();
    downloads.setStatusForTesting("es",
                                  LanguageDownloads::Status::downloading);  // keeps it running
    groupWindows().front()->close();
    settle();
    ASSERT_TRUE(groupWindows().empty());
    LogCapture log;
    application().openURLs({"tolvane://settings"});
    settle();
    ASSERT_EQ(groupWindows().size(), 1u);
    EXPECT_EQ(log.matching("Received url=tolvane://settings").size(), 1u);
    // The program is still in the regular policy, so it opens the window itself. The background
    // case above has to open its bundle for that.
    EXPECT_TRUE(workspace->openedApplications.empty());
}

}  // namespace
}  // namespace tolvane
