#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

class QPushButton;
class QVariantAnimation;

namespace tolvane {

// A capsule-shaped tab switch: one button per tab in list order, the selected one semibold and
// white on a capsule highlight in the accent colour. A click on another tab moves the one
// highlight there with a spring (response 0.35 s, damping fraction 0.7), at once when the desktop
// wants no motion; a selection set from elsewhere moves it at once. Pressing the selected tab
// again changes nothing.
class GlassTabSwitch : public QWidget {
    Q_OBJECT

  public:
    static constexpr double springResponse = 0.35;
    static constexpr double springDamping = 0.7;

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
    QWidget* highlight() const { return highlight_; }
    QVariantAnimation* slide() const { return slide_; }

  signals:
    void selectionChanged(int value);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void select(int value, bool animated);
    void restyle();
    void placeHighlight();

    std::vector<Tab> tabs_;
    std::vector<QPushButton*> buttons_;
    int selection_;
    int styled_;  // the tab drawn as selected: it follows a sliding highlight once past halfway
    QWidget* highlight_ = nullptr;
    QVariantAnimation* slide_ = nullptr;
    QRect slideFrom_;
};

}  // namespace tolvane
