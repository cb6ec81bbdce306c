#pragma once

#include <QFrame>
#include <QString>
#include <string>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;

namespace tolvane {

class LanguageDownloads;

// The bar under the mail and proof screens that follows the requested language packs: a status
// line and a button for each language that still needs its download or whose download stalled.
class DownloadStrip : public QFrame {
    Q_OBJECT

  public:
    DownloadStrip(LanguageDownloads& downloads, std::vector<std::string> codes,
                  QWidget* parent = nullptr);
    void setCodes(std::vector<std::string> codes);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void render();
    // The status line cut at the end to the width its label has now.
    void elide();

    LanguageDownloads& downloads_;
    std::vector<std::string> codes_;
    QWidget* spinner_ = nullptr;
    QLabel* check_ = nullptr;
    QLabel* status_ = nullptr;
    // How downloads ended without their language, in full and selectable: it names the packages
    // to install by hand.
    QLabel* problem_ = nullptr;
    QString line_;
    QHBoxLayout* buttons_ = nullptr;
};

}  // namespace tolvane
