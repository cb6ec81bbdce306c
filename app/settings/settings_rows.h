#pragma once

#include <QString>
#include <QWidget>
#include <string>

class QCheckBox;
class QHBoxLayout;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace tolvane {

// The pieces the settings window's tabs are made of. Texts come in already from the catalogue.
namespace SettingsRows {

// A card of rows under a bold title (none when `title` is empty), added to `page`; the rows go
// into the returned layout.
QVBoxLayout* addSection(QVBoxLayout* page, const QString& objectName, const QString& title);
// A switch with its title.
QCheckBox* switchRow(const QString& title, const char* objectName);
// The title on the left, `value` on the right.
QHBoxLayout* valueRow(const QString& title, QWidget* value);
// A borderless button in the accent colour, read as a link.
QPushButton* linkButton(const QString& title, const char* objectName, QWidget* parent = nullptr);

// Takes every row out of `layout` (nested layouts too); their widgets go at the next turn of the
// event loop, so a click that led here finishes first.
void clear(QLayout* layout);

}  // namespace SettingsRows

// One sender rule: the address as the sender wrote it, what the rule does, and its remove button.
// `index` is its place in the list, which its object names carry.
class SenderRuleRow : public QWidget {
    Q_OBJECT

  public:
    SenderRuleRow(int index, const std::string& address, const QString& ruleText,
                  const QString& removeHelp, QWidget* parent = nullptr);

  signals:
    void removeClicked(const std::string& address);
};

}  // namespace tolvane
