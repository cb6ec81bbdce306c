#pragma once

#include <QFrame>
#include <string>
#include <vector>

class QHBoxLayout;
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

  private:
    void render();

    LanguageDownloads& downloads_;
    std::vector<std::string> codes_;
    QWidget* spinner_ = nullptr;
    QLabel* check_ = nullptr;
    QLabel* status_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
};

}  // namespace tolvane
