#pragma once

#include <QDialog>
#include <functional>
#include <set>
#include <string>

class QLineEdit;
class QVBoxLayout;

namespace tolvane {

// A searchable list of the languages that can still be added, each with "Add" (which calls
// `onAdd` and closes the sheet) and "Done". Keeps nothing but the search text.
class AddLanguageSheet : public QDialog {
    Q_OBJECT

  public:
    // Offers the languages that translate into `base` and are not in `existing`.
    AddLanguageSheet(std::string base, std::set<std::string> existing,
                     std::function<void(const std::string& code)> onAdd, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return query_; }

  private:
    void rebuild();

    std::string base_;
    std::set<std::string> existing_;
    std::function<void(const std::string&)> onAdd_;
    QLineEdit* query_;
    QVBoxLayout* list_;
};

}  // namespace tolvane
