#include "platform/appkit/window_group.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace tolvane {

WindowGroup::WindowGroup(QString title, ContentFactory content)
    : title_(std::move(title)), content_(std::move(content)) {}

WindowGroup::~WindowGroup() {
    // Shown or hidden (a panel may have put the window aside): none outlives the group.
    // Taken out first: a window's ending may ask the group for its windows.
    const std::vector<QPointer<QMainWindow>> built = std::move(windows_);
    windows_.clear();
    for (const QPointer<QMainWindow>& window : built) delete window.data();
}

namespace {

// A window manager places a new window where it likes (one put it at the bottom right, over the
// mail client): the application's window opens in the middle of the screen instead.
void centreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

}  // namespace

QMainWindow* WindowGroup::openWindow() {
    auto* window = new QMainWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName("windowGroupWindow");
    window->setWindowTitle(title_);
    if (content_) {
        QWidget* content = content_();
        if (content) {
            window->setCentralWidget(content);
            window->resize(content->minimumSize().expandedTo(window->sizeHint()));
        }
    }
    if (decorator_) decorator_(*window);
    windows_.emplace_back(window);
    // A window on its way out is the group's no more, before anything its end sets off runs (an
    // owner that ends the group with its window): the group never deletes it a second time. The
    // group outlives every window it built, since its end deletes those still there.
    QObject::connect(window, &QObject::destroyed, [this, window] {
        std::erase_if(windows_, [window](const QPointer<QMainWindow>& built) {
            return built.isNull() || built.data() == window;
        });
    });
    centreOnScreen(*window);
    window->show();
    return window;
}

std::vector<QMainWindow*> WindowGroup::windows() const {
    std::vector<QMainWindow*> open;
    std::erase_if(windows_, [](const QPointer<QMainWindow>& window) { return window.isNull(); });
    for (const auto& window : windows_) {
        if (window->isVisible()) open.push_back(window.data());
    }
    return open;
}

}  // namespace tolvane
