#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/setup/panel_placement.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/liveness.h"

namespace tolvane {

class Application;

namespace MailLink {
class MailClient;
}

// What the mail client says of itself: whether it is in front, and its window's frame (none while
// its window is hidden).
struct MailWindowReport {
    bool frontmost = false;
    std::optional<PanelRect> frame;
};

// The small floating panel shown beside the mail client while the user switches the extension on
// there. Showing it hides the application's main window and its taskbar entry (accessory policy);
// the panel is visible only while the mail client or the application is in front, and follows the
// mail client's window until the user drags it away. Closing it (by code, or with its close
// button) gives the application its normal window back. Its content is made by a factory that the
// application gives (the onboarding screens own what the panel shows). Main thread only.
class MailSetupPanel : public QObject {
    Q_OBJECT

  public:
    struct Services {
        std::shared_ptr<Clock> clock;  // required
        // The mail client's report; nothing when no mail client answers. Null: never any.
        std::function<std::optional<MailWindowReport>()> mailWindow;
        // The screen's visible area; nothing without a screen. Null: the primary screen's.
        std::function<std::optional<PanelRect>()> visibleArea;
    };
    // Makes the panel's content inside `panel`.
    using ContentFactory = std::function<QWidget*(QWidget* panel)>;

    static constexpr double contentWidth = 330;
    static constexpr double contentHeight = 300;
    // The panel is placed again this long after showing (the mail client's window may still be
    // coming up), and while shown it asks the mail client where it is at this interval: the
    // desktop tells no other program when one comes to the front or moves.
    static constexpr double firstReplacement = 0.6;
    static constexpr double secondReplacement = 1.5;
    static constexpr double followInterval = 1.0;

    MailSetupPanel(Application& application, Services services);
    ~MailSetupPanel() override;

    void setContentFactory(ContentFactory factory) { contentFactory_ = std::move(factory); }

    // Shows a new panel (replacing one shown before and forgetting a drag) beside the mail client.
    // `mainWindow`, when given, is remembered, hidden while the panel is shown and brought back
    // afterwards; without one the window remembered before stays remembered.
    void show(QWidget* mainWindow = nullptr);
    // Moves the panel to its place beside the mail client.
    void place();
    // Shows or hides the panel for the application in front, and places it unless the user
    // moved it. Does nothing while the panel mode is off.
    void refresh();
    // Closes the panel from code and leaves the panel mode; does nothing when no panel was built.
    void close();
    // Leaves the panel mode: regular policy, the application activated, the main window back.
    void teardown();

    bool isShown() const { return isShown_; }
    bool userMoved() const { return userMoved_; }
    QWidget* panel() const { return panel_.data(); }

    // The report of the real mail client, from its control socket.
    static std::function<std::optional<MailWindowReport>()> reportOf(
        std::shared_ptr<MailLink::MailClient> client);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makePanel();
    void discardPanel();
    void scheduleRefresh(double seconds, uint64_t generation);
    void scheduleFollow(uint64_t generation);
    std::optional<PanelRect> visibleArea() const;
    void moveTo(PanelOrigin origin);

    Application& application_;
    Services services_;
    std::shared_ptr<Clock> clock_;
    ContentFactory contentFactory_;
    QPointer<QWidget> panel_;
    QPointer<QWidget> mainWindow_;
    // Where the main window was when the panel hid it.
    std::optional<QPoint> mainWindowPosition_;
    bool userMoved_ = false;
    bool placing_ = false;
    bool isShown_ = false;
    std::optional<PanelOrigin> placedAt_;
    QSize placedSize_;
    uint64_t generation_ = 0;  // raised by each show; timers of an older show do nothing
    Liveness liveness_;
};

}  // namespace tolvane
