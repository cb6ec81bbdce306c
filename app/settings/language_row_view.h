#pragma once

#include <QWidget>

#include "app/settings/languages_tab_model.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace tolvane {

// One language on the Languages tab: name and detail, the download control (a spinner while the
// download is followed, else "Download"), the mode picker or "Never translated", and the remove
// button. Its controls are fixed when it is made; `setRow()` takes a changed row of the same
// kind in place, so a picker the user holds open stays open.
class LanguageRowView : public QWidget {
    Q_OBJECT

  public:
    explicit LanguageRowView(const LanguageRowModel& row, QWidget* parent = nullptr);

    const LanguageRowModel& row() const { return row_; }
    // Whether this row's controls are the ones `row` needs, so `setRow(row)` can take it.
    bool fits(const LanguageRowModel& row) const;
    // A row that does not fit is left as it is.
    void setRow(const LanguageRowModel& row);

  signals:
    void downloadClicked(const std::string& code);
    void modeChosen(TranslationSettings::LanguageMode mode, const std::string& code);
    void removeClicked(const std::string& code);

  private:
    LanguageRowModel row_;
    QLabel* name_ = nullptr;
    QLabel* detail_ = nullptr;
    QComboBox* picker_ = nullptr;  // none for the base language
    QToolButton* remove_ = nullptr;
};

}  // namespace tolvane
