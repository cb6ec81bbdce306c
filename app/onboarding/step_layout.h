#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "app/onboarding/onboarding_flow.h"
#include "app/settings/language_downloads.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tolvane {

// What the onboarding's step screens and the setup panel's contents are built from alike: the
// centred column of a step that fills the window, its title and explanation, the busy indicator,
// the button that closes the panel, and the redraw on every change of what a view shows.
namespace StepLayout {

// A column filling `screen` with the steps' margins, opening with a stretch (the caller closes
// it), so what is added sits in the middle.
QVBoxLayout* centredColumn(QWidget* screen, int spacing);
// A column or a row filling `widget` edge to edge, its items `spacing` apart.
QVBoxLayout* flatColumn(QWidget* widget, int spacing);
QHBoxLayout* flatRow(QWidget* widget, int spacing);
// A step's title (the steps' title size, bold), centred, added to `column`.
QLabel* addTitle(QVBoxLayout* column, const std::string& content, const char* objectName,
                 QWidget* screen);
// The secondary explanation under a title, centred, added to `column`.
QLabel* addExplanation(QVBoxLayout* column, const char* objectName, QWidget* screen);
// A small busy indicator (a progress bar without a range).
QWidget* spinner(QWidget* parent, const char* objectName);
// A button that closes the setup panel and brings the main window back.
QPushButton* closePanelButton(const std::string& title, const char* objectName, QWidget* parent,
                              const std::function<void()>& closePanel);

// Calls `render` on `view` now and after every change of the flow, and of the downloads when
// given.
template <typename View>
void follow(View* view, void (View::*render)(), OnboardingFlow& model,
            LanguageDownloads* downloads = nullptr) {
    QObject::connect(&model, &OnboardingFlow::changed, view, render);
    if (downloads) QObject::connect(downloads, &LanguageDownloads::changed, view, render);
    (view->*render)();
}

}  // namespace StepLayout
}  // namespace tolvane
