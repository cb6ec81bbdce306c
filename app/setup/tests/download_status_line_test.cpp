/*
 * Checks that the status line lists the languages in the order given, joined by middle dots, and
 * shows a bare ellipsis for one whose status was never set.
 */
#include "app/setup/download_status_line.h"

#include <gtest/gtest.h>

#include "platform/foundation/main_queue.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

using DownloadStatus = LanguageDownloads::Status;

TEST(DownloadStatusLineTest, NamesEachLanguageWithHowFarItsDownloadIs) {
    // Statuses are set directly, so the other two services can stay null.
    LanguageDownloads downloads({std::make_shared<FakeClock>(), nullptr, nullptr});
    EXPECT_EQ(downloadStatusLine(downloads, {}), "");
    downloads.setStatusForTesting("es", DownloadStatus::ready);
    downloads.setStatusForTesting("fr", DownloadStatus::requested);
    const std::string line = downloadStatusLine(downloads, {"es", "fr", "de"});
    EXPECT_EQ(line, TranslationSettings::displayName("es") + " ready \u00b7 " +
                        TranslationSettings::displayName("fr") + " waiting for you \u00b7 " +
                        TranslationSettings::displayName("de") + "\u2026");
    MainQueue::drain();
}

}  // namespace
}  // namespace tolvane
