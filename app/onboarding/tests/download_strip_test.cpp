/*
 * Tests the strip that shows the progress of language downloads, on a real LanguageDownloads with
 * a fake clock. Each test tracks some languages into English, sets their statuses by hand, builds
 * the strip on that tracker and lets queued work run before it finds child widgets by object name.
 * Clicks are checked at both ends: in the tracker, which takes the request, and in the strip,
 * which redraws after it.
 */
#include "app/onboarding/download_strip.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "app/settings/language_downloads.h"
#include "app/setup/download_status_line.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/main_queue.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

using Status = LanguageDownloads::Status;

class DownloadStripTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Qt needs an application object before the first widget is made.
        test_support::ensureOffscreenApplication();
        LanguageDownloads::Services services;
        services.clock = clock_;
        // Never asked here: every status is set by the test.
        services.checkAvailability = [](const std::string&, const std::string&,
                                        LanguageDownloads::AvailabilityAnswer) {};
        services.track = [this](const std::string& event, const PropertyValue::Dictionary&) {
            events_.push_back(event);
        };
        downloads_ = std::make_unique<LanguageDownloads>(std::move(services));
    }
    // Runs what is pending so the strip is up to date. Deferred deletions are sent by name because
    // processEvents alone does not carry them out when no event loop is running, and a button
    // released with deleteLater would still turn up in findChildren.
    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        MainQueue::drain();
    }
    // The titles of the buttons on show, in order.
    static std::vector<std::string> buttons(const DownloadStrip& strip) {
        std::vector<std::string> titles;
        for (auto* button : strip.findChildren<QPushButton*>()) {
            // Asks isHidden rather than isVisible: the children of a strip that was never shown
            // are not visible, even those that would appear with it.
            if (!button->isHidden()) titles.push_back(button->text().toStdString());
        }
        return titles;
    }

    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    std::vector<std::string> events_;
    // Declared after events_ and so destroyed before it, because the tracker's `track` callback
    // writes into events_.
    std::unique_ptr<LanguageDownloads> downloads_;
};

// French is missing and German is under way, so the spinner runs and only French has a button.
// Once French is requested no button is left, and when both are ready the check mark takes the
// spinner's place.
TEST_F(DownloadStripTest, FollowsTheTrackerAndRetriesAStalledLanguage) {
    downloads_->track({"fr", "de"}, "en");
    downloads_->setStatusForTesting("fr", Status::notDownloaded);
    downloads_->setStatusForTesting("de", Status::downloading);
    DownloadStrip strip(*downloads_, {"fr", "de"});
    strip.resize(600, 50);
    settle();

    EXPECT_FALSE(strip.findChild<QWidget*>("downloadStripSpinner")->isHidden());
    EXPECT_TRUE(strip.findChild<QWidget*>("downloadStripCheck")->isHidden());
    // Compared with downloadStatusLine's own result, so this test does not fix the wording, only
    // that the strip carries the whole line.
    EXPECT_EQ(strip.findChild<QLabel*>("downloadStripStatus")->property("fullText").toString(),
              QString::fromStdString(downloadStatusLine(*downloads_, {"fr", "de"})));
    EXPECT_EQ(buttons(strip),
              std::vector<std::string>{"Download " + TranslationSettings::displayName("fr")});

    // Clicking asks the tracker for the pack again (a new request for the prompt).
    strip.findChild<QPushButton*>("downloadStripButton-fr")->click();
    settle();
    EXPECT_EQ(downloads_->requests().count("fr"), 1u);
    EXPECT_EQ(downloads_->status("fr"), Status::requested);
    EXPECT_TRUE(buttons(strip).empty());

    downloads_->setStatusForTesting("fr", Status::ready);
    downloads_->setStatusForTesting("de", Status::ready);
    settle();
    EXPECT_TRUE(strip.findChild<QWidget*>("downloadStripSpinner")->isHidden());
    EXPECT_FALSE(strip.findChild<QWidget*>("downloadStripCheck")->isHidden());
    EXPECT_TRUE(buttons(strip).empty());
}

// A download that ended without its language says why below the line, in full.
TEST_F(DownloadStripTest, ADownloadThatEndedWithoutItsLanguageSaysWhy) {
    downloads_->track({"es", "fr"}, "en");
    downloads_->setStatusForTesting("fr", Status::ready);
    // Makes the entry in requests() that is handed back below as the request that returned;
    // `at("es")` would throw without it.
    downloads_->start("es", {"onboarding", false});
    DownloadStrip strip(*downloads_, {"es", "fr"});
    strip.resize(700, 80);
    strip.show();
    settle();
    // The pointer is used to the end of the test, so the strip has to keep this label through its
    // redraws and only change its text and visibility.
    auto* problem = strip.findChild<QLabel*>("downloadStripProblem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isHidden());

    LanguagePackError missing{
        LanguagePackError::Code::serviceMissing, "no owner", {"apertium-eng-spa"}};
    // The request ends with an error that names a package. The sentence expected below carries
    // that name, and Spanish is offered for download again.
    downloads_->requestReturned(downloads_->requests().at("es"), missing);
    settle();
    EXPECT_FALSE(problem->isHidden());
    EXPECT_EQ(problem->text().toStdString(),
              "Tolvane can't install languages here: the package service isn't running. To "
              "translate Spanish, install apertium-eng-spa with your package manager.");
    EXPECT_EQ(buttons(strip), std::vector<std::string>{"Download Spanish"});

    // Asked again, the old end is gone.
    strip.findChild<QPushButton*>("downloadStripButton-es")->click();
    settle();
    EXPECT_TRUE(problem->isHidden());
}

// Five missing languages at the onboarding window's width: no ready mark, the whole line in as
// many lines as it needs, and every button's title whole, the buttons in rows that fit.
TEST_F(DownloadStripTest, FiveMissingLanguagesShowWholeTextsAndNoReadyMark) {
    const std::vector<std::string> codes = {"pt", "ca", "gl", "it", "ro"};
    downloads_->track(codes, "en");
    for (const auto& code : codes) downloads_->setStatusForTesting(code, Status::notDownloaded);
    DownloadStrip strip(*downloads_, codes);
    // Going back to 620 after 900 checks that rows laid out for the wide strip are broken up again
    // when it narrows.
    for (int width : {620, 900, 620}) {
        SCOPED_TRACE(width);
        // heightForWidth gives -1 when a widget's height does not depend on its width; the size
        // hint is used then.
        strip.resize(width, strip.heightForWidth(width) > 0 ? strip.heightForWidth(width)
                                                            : strip.sizeHint().height());
        strip.show();
        settle();
        // The size hint may have changed once the new width was laid out, so the height is set a
        // second time before measuring.
        strip.resize(width, strip.sizeHint().height());
        settle();
        EXPECT_TRUE(strip.findChild<QWidget*>("downloadStripCheck")->isHidden());
        auto* label = strip.findChild<QLabel*>("downloadStripStatus");
        const QString full = QString::fromStdString(downloadStatusLine(*downloads_, codes));
        EXPECT_EQ(label->text(), full);
        // A label at least as high as its text needs at this width cuts no line off.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_TRUE(strip.rect().contains(label->geometry()));
        const auto titles = buttons(strip);
        ASSERT_EQ(titles.size(), codes.size());
        for (auto* button : strip.findChildren<QPushButton*>()) {
            if (button->isHidden()) continue;
            // A button narrower than its size hint would cut its title short.
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            EXPECT_TRUE(strip.contentsRect().contains(button->geometry()))
                << button->text().toStdString();
        }
    }
}

}  // namespace
}  // namespace tolvane
