#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tolvane {

// One picture: the file name under docs/ and the widget to render (built from the real code with
// fixed data; the program deletes it afterwards).
struct Screenshot {
    std::string fileName;
    std::function<QWidget*()> build;
};

// The application's main window showing `content` (the first-run flow or the settings window),
// opened as the application opens it: at its first size, never at one picked for the picture.
QWidget* mainWindowShowing(QWidget* content);

// `count` languages this computer can translate into English, as the route table offers them:
// `first` (each of which must be offered) before the others, in the table's order.
std::vector<std::string> languagesIntoEnglish(const std::vector<std::string>& first,
                                              std::size_t count);

// The shell's pictures (the main window); other subsystems add their own lists beside it.
std::vector<Screenshot> shellScreenshots();
// The first-run flow's steps and the setup panel's content.
std::vector<Screenshot> onboardingScreenshots();
// The mail setup's pictures (the Check Setup sheet).
std::vector<Screenshot> setupScreenshots();
// The settings window's pictures: its two tabs and the add-language sheet.
std::vector<Screenshot> settingsScreenshots();

}  // namespace tolvane
