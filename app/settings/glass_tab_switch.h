#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QPushButton;

namespace tolvane {

// A capsule-shaped tab switch: one button per tab in list order, the selected one highlighted in
// the accent colour, semibold and white. Pressing the selected tab again changes nothing.
class GlassTabSwitch : public QWidget {
    Q_OBJECT

  public:
    struct Tab {
        int value;
        QString title;
        QString objectName;  // of the tab's button
    };

    explicit GlassTabSwitch(std::vector<Tab> tabs, int selection, QWidget* parent = nullptr);

    int selection() const { return selection_; }
    // No tab is highlighted when no entry has this value.
    void setSelection(int value);
    QPushButton* button(int value) const;

  signals:
    void selectionChanged(int value);

  private:
    void restyle();

    std::vector<Tab> tabs_;
    std::vector<QPushButton*> buttons_;
    int selection_;
};

}  // namespace tolvane
