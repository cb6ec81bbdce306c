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
    void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        MainQueue::drain();
    }
    // The titles of the buttons on show, in order.
    static std::vector<std::string> buttons(const DownloadStrip& strip) {
        std::vector<std::string> titles;
        for (auto* button : strip.findChildren<QPushButton*>()) {
            if (!button->isHidden()) titles.push_back(button->text().toStdString());
        }
        return titles;
    }

    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    std::vector<std::string> events_;
    std::unique_ptr<LanguageDownloads> downloads_;
};

TEST_F(DownloadStripTest, FollowsTheTrackerAndRetriesAStalledLanguage) {
    downloads_->track({"fr", "de"}, "en");
    downloads_->setStatusForTesting("fr", Status::notDownloaded);
    downloads_->setStatusForTesting("de", Status::downloading);
    DownloadStrip strip(*downloads_, {"fr", "de"});
    strip.resize(600, 50);
    settle();

    EXPECT_FALSE(strip.findChild<QWidget*>("downloadStripSpinner")->isHidden());
    EXPECT_TRUE(strip.findChild<QWidget*>("downloadStripCheck")->isHidden());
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
    downloads_->start("es", {"onboarding", false});
    DownloadStrip strip(*downloads_, {"es", "fr"});
    strip.resize(700, 80);
    strip.show();
    settle();
    auto* problem = strip.findChild<QLabel*>("downloadStripProblem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isHidden());

    LanguagePackError missing{
        LanguagePackError::Code::serviceMissing, "no owner", {"apertium-eng-spa"}};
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

// The line is cut to the width its label really has, and cut again (or made whole) when the strip
// is resized.
TEST_F(DownloadStripTest, TheLineIsCutToItsRealWidthAndAgainOnResize) {
    downloads_->track({"ca", "es", "fr"}, "en");
    for (const char* code : {"ca", "es", "fr"})
        downloads_->setStatusForTesting(code, Status::ready);
    DownloadStrip strip(*downloads_, {"ca", "es", "fr"});
    auto* label = strip.findChild<QLabel*>("downloadStripStatus");
    const QString full =
        QString::fromStdString(downloadStatusLine(*downloads_, {"ca", "es", "fr"}));
    for (int width : {900, 260, 900}) {
        SCOPED_TRACE(width);
        strip.resize(width, 50);
        strip.show();
        settle();
        const bool fits = label->fontMetrics().horizontalAdvance(full) <= label->width();
        if (fits) {
            EXPECT_EQ(label->text(), full);
        } else {
            EXPECT_NE(label->text(), full);
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        }
        EXPECT_EQ(fits, width == 900);
    }
}

}  // namespace
}  // namespace tolvane
