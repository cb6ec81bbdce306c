#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tolvane {

// An empty widget placed in a window's content that reports the window it is in: each time it is
// shown in a (new) window, `onResolve` gets that window.
class WindowAccessor : public QWidget {
    Q_OBJECT

  public:
    using OnResolve = std::function<void(QWidget* window)>;

    explicit WindowAccessor(OnResolve onResolve, QWidget* parent = nullptr);

    // Reports the current window now (when it differs from the last one reported).
    void resolve();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    OnResolve onResolve_;
    QPointer<QWidget> reported_;
};

}  // namespace tolvane
