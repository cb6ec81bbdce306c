#pragma once

#include <QLabel>
#include <QPushButton>
#include <functional>
#include <string>

class QLayout;

namespace tolvane {

// The onboarding's large default button, used by every step: Return presses it.
class OnboardingButton : public QPushButton {
    Q_OBJECT

  public:
    OnboardingButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
};

// The application's icon, drawn as a square of `size`.
class TolvaneHelperImage : public QLabel {
    Q_OBJECT

  public:
    explicit TolvaneHelperImage(int size, QWidget* parent = nullptr);
};

// Small helpers the onboarding screens share.
namespace OnboardingWidgets {

QString qt(const std::string& text);
// A label for a text; `objectName`, wrapping on, optionally in the secondary colour.
QLabel* textLabel(const std::string& content, const char* objectName, QWidget* parent,
                  bool secondary = false);
// A label showing one of our symbols.
QLabel* symbol(const std::string& name, const QColor& color, int size, const char* objectName,
               QWidget* parent);
// A button drawn as a link.
QPushButton* linkButton(const std::string& title, const char* objectName, QWidget* parent);
// Gives a wrapping label a fixed width and the height its lines need at that width (a nested
// layout does not always pass the height on). Call again after changing its text.
void fitWrapped(QLabel* label, int width);
// Scales a label's font to `pointSize`, optionally bold.
void applyFont(QWidget* widget, double pointSize, bool bold = false);
// The one scale of the screens' titles: a title's size is given in pixels at 96 dpi (30 for the
// welcome headline, 24 for each step's title) and set as the same size in points (3/4 of it), so
// titles keep their proportion to the body text and follow the desktop's font scaling. Bold.
double titlePointSize(double pixelsAt96Dpi);
void applyTitleFont(QWidget* widget, double pixelsAt96Dpi);
// Removes and deletes every item of a layout (its widgets and nested layouts) at once; never
// from a slot of one of those widgets.
void clear(QLayout* layout);

}  // namespace OnboardingWidgets
}  // namespace tolvane
