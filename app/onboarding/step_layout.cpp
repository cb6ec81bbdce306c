/*
 * Builds the layouts and small widgets that onboarding screens share. The column and row helpers
 * install a layout on a widget; the title and explanation helpers then append a label to such a
 * column, so the order of calls is the order on screen. What they return is for further set-up
 * only: the Qt parent passed in owns it.
 */
#include "app/onboarding/step_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/onboarding/onboarding_widgets.h"

namespace tolvane::StepLayout {

using namespace OnboardingWidgets;

namespace {

// A fixed width lets the wrapped lines take their full height.
constexpr int explanationWidth = 440;

}  // namespace

QVBoxLayout* centredColumn(QWidget* screen, int spacing) {
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(spacing);
    // Pushes the content down. Without a matching stretch added last by the caller, the content
    // would sit at the bottom instead of in the middle.
    column->addStretch(1);
    return column;
}

QVBoxLayout* flatColumn(QWidget* widget, int spacing) {
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QHBoxLayout* flatRow(QWidget* widget, int spacing) {
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QLabel* addTitle(QVBoxLayout* column, const std::string& content, const char* objectName,
                 QWidget* screen) {
    auto* title = textLabel(content, objectName, screen);
    title->setAlignment(Qt::AlignCenter);
    applyTitleFont(title, 24);
    column->addWidget(title);
    return title;
}

QLabel* addExplanation(QVBoxLayout* column, const char* objectName, QWidget* screen) {
    // Starts empty; the caller sets the text, and may change it later, through the returned label.
    auto* explanation = textLabel({}, objectName, screen, true);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setFixedWidth(explanationWidth);
    column->addWidget(explanation, 0, Qt::AlignHCenter);
    return explanation;
}

QWidget* spinner(QWidget* parent, const char* objectName) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    // An equal minimum and maximum of 0 makes Qt draw a moving busy bar instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(16, 16);
    return bar;
}

QPushButton* closePanelButton(const std::string& title, const char* objectName, QWidget* parent,
                              const std::function<void()>& closePanel) {
    auto* button = new QPushButton(qt(title), parent);
    button->setObjectName(objectName);
    // Inside a dialog a push button is auto-default, so the Return key could press it and close
    // the panel unasked.
    button->setAutoDefault(false);
    // The function is copied into the handler, since the caller's reference may be gone by the
    // time of a click. An empty one is skipped, as calling it would throw.
    QObject::connect(button, &QPushButton::clicked, parent, [closePanel] {
        if (closePanel) closePanel();
    });
    return button;
}

}  // namespace tolvane::StepLayout
