#pragma once

#include <QWidget>
#include <functional>

#include "app/onboarding/mail_setup_content.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tolvane {

class LanguageDownloads;
class OnboardingFlow;

// The three steps to switch the extension on, each ticked as the model notices progress.
class MailChecklist : public QWidget {
    Q_OBJECT

  public:
    explicit MailChecklist(OnboardingFlow& model, bool compact = false, QWidget* parent = nullptr);

  private:
    void render();

    OnboardingFlow& model_;
    bool compact_;
    QLabel* icons_[3] = {};
    QLabel* texts_[3] = {};
};

// The connection line, or the hint for a user who waits, with the restart button.
class MailHintView : public QWidget {
    Q_OBJECT

  public:
    explicit MailHintView(OnboardingFlow& model, QWidget* parent = nullptr);

  private:
    void render();

    OnboardingFlow& model_;
    QLabel* symbol_ = nullptr;
    QLabel* text_ = nullptr;
    QWidget* spinnerRow_ = nullptr;
    QLabel* instruction_ = nullptr;
    QPushButton* restart_ = nullptr;
};

// The setup panel's content: header, checklist, hint, the downloads' status line and the buttons;
// at the proof step the proof content instead. `closePanel` closes the panel and brings the main
// window back.
class MailPanelView : public QWidget {
    Q_OBJECT

  public:
    MailPanelView(OnboardingFlow& model, LanguageDownloads& downloads,
                  std::function<void()> closePanel, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void render();

    OnboardingFlow& model_;
    LanguageDownloads& downloads_;
    std::function<void()> closePanel_;
    QWidget* setup_ = nullptr;
    QWidget* proof_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QPushButton* continue_ = nullptr;
};

// The onboarding's mail step.
class MailScreen : public QWidget {
    Q_OBJECT

  public:
    explicit MailScreen(OnboardingFlow& model, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void render();

    OnboardingFlow& model_;
    QLabel* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* explanation_ = nullptr;
    QPushButton* main_ = nullptr;
    QPushButton* finishLater_ = nullptr;
};

}  // namespace tolvane
