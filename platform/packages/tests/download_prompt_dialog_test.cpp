#include "platform/packages/download_prompt_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "bus_fixture.h"

namespace tolvane {
namespace {

class DownloadPromptDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { test_support::ensureApplication(); }

    DownloadPrompt prompt{"es", "en", "Spanish", "English"};
    DialogDownloadPromptPresenter presenter;
};

TEST_F(DownloadPromptDialogTest, NamesBothLanguagesAndAnswersWithTheButtonClicked) {
    for (bool download : {true, false}) {
        std::vector<bool> answers;
        presenter.present(prompt, [&](bool answer) { answers.push_back(answer); });
        auto* dialog = presenter.currentDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("downloadPromptMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().contains(QStringLiteral("Spanish")));
        EXPECT_TRUE(message->text().contains(QStringLiteral("English")));
        auto* button = dialog->findChild<QPushButton*>(
            download ? QStringLiteral("downloadPromptDownloadButton")
                     : QStringLiteral("downloadPromptCancelButton"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), download ? QStringLiteral("Download") : QStringLiteral("Cancel"));
        button->click();
        EXPECT_EQ(answers, std::vector<bool>{download});
        EXPECT_EQ(presenter.currentDialog(), nullptr);
    }
}

TEST_F(DownloadPromptDialogTest, ClosingIsCancelAndDismissingAnswersNothing) {
    std::vector<bool> answers;
    presenter.present(prompt, [&](bool answer) { answers.push_back(answer); });
    presenter.currentDialog()->close();
    EXPECT_EQ(answers, std::vector<bool>{false});

    answers.clear();
    presenter.present(prompt, [&](bool answer) { answers.push_back(answer); });
    QPointer<DownloadPromptDialog> dialog = presenter.currentDialog();
    presenter.dismiss();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(dialog.isNull());
}

}  // namespace
}  // namespace tolvane
