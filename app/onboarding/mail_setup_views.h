#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/onboarding/mail_setup_content.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;

namespace tolvane {

class LanguageDownloads;
class OnboardingFlow;

// The three steps to switch the extension on, each ticked as the model notices progress. A step
// that becomes done (or undone) crossfades its icon and text colour over 0.25 s ease-in-out, at
// once when the desktop wants no motion.
class MailChecklist : public QWidget {
    Q_OBJECT

  public:
    static constexpr int tickMilliseconds = 250;

    explicit MailChecklist(OnboardingFlow& model, bool compact = false, QWidget* parent = nullptr);

    // The change of step `index` (0 to 2) in progress, for tests that drive its time.
    QVariantAnimation* tick(int index) const { return ticks_[index]; }

  private:
    // How one step looks when done or not.
    struct Look {
        QString symbol;
        QColor iconColor;
        QColor textColor;
    };

    void render();
    Look look(bool done) const;
    void drawStep(int index, double progress);

    OnboardingFlow& model_;
    bool compact_;
    QLabel* icons_[3] = {};
    QLabel* texts_[3] = {};
    QVariantAnimation* ticks_[3] = {};
    std::optional<bool> done_[3];
    Look from_[3];
    Look to_[3];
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
