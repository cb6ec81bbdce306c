#pragma once

#include <QFrame>
#include <QString>
#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;

namespace tolvane {

class LanguageDownloads;

// The bar under the mail and proof screens that follows the requested language packs: a status
// line, wrapped to the strip's width, and below it a button for each language that still needs
// its download or whose download stalled, in as many rows as their whole titles need.
class DownloadStrip : public QFrame {
    Q_OBJECT

  public:
    DownloadStrip(LanguageDownloads& downloads, std::vector<std::string> codes,
                  QWidget* parent = nullptr);
    void setCodes(std::vector<std::string> codes);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void render();
    // Puts the buttons into rows that fit the strip's width now.
    void placeButtons();

    LanguageDownloads& downloads_;
    std::vector<std::string> codes_;
    QWidget* spinner_ = nullptr;
    QLabel* check_ = nullptr;
    QLabel* status_ = nullptr;
    // How downloads ended without their language, in full and selectable: it names the packages
    // to install by hand.
    QLabel* problem_ = nullptr;
    QGridLayout* buttons_ = nullptr;
    std::vector<QPushButton*> shownButtons_;
    int placedWidth_ = -1;  // the width the buttons were placed for
};

}  // namespace tolvane
