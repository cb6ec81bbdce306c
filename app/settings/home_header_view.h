#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/settings/home_problem.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/liveness.h"

class QLabel;
class QPushButton;

namespace tolvane {

// The top of the settings window: the card of three status tiles and, when there is one, the
// problem card with its fix button. Rebuilt whenever the store publishes a change, and every 60 s
// (on the store's clock) so that "Last used" moves on. The first time a problem key is shown it is
// reported through `reports` with "home".
class HomeHeaderView : public QWidget {
    Q_OBJECT

  public:
    static constexpr double tileRefreshInterval = 60.0;

    HomeHeaderView(TranslationSettingsStore& store, ProblemReports& reports,
                   std::function<void(HomeProblem)> onFix, QWidget* parent = nullptr);
    ~HomeHeaderView() override;

    const std::optional<HomeProblem>& problem() const { return problem_; }

  private:
    void rebuild();
    void scheduleTileRefresh();

    TranslationSettingsStore& store_;
    ProblemReports& reports_;
    std::function<void(HomeProblem)> onFix_;
    std::shared_ptr<Clock> clock_;
    std::optional<HomeProblem> problem_;
    std::optional<Clock::TimerId> timer_;
    Liveness liveness_;

    struct Tile {
        QLabel* symbol;
        QLabel* value;
        QLabel* caption;
    };
    Tile tiles_[3];
    QWidget* card_;
    QLabel* cardTitle_;
    QLabel* cardBody_;
    QPushButton* cardButton_;
    QWidget* cardProgress_;
    QLabel* cardProgressText_;
};

}  // namespace tolvane
