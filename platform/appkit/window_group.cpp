#include "platform/appkit/window_group.h"

#include <QMainWindow>

namespace tolvane {

WindowGroup::WindowGroup(QString title, ContentFactory content)
    : title_(std::move(title)), content_(std::move(content)) {}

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
