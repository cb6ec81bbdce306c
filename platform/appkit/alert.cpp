/*
 * Turns an alert's description into a QMessageBox and the clicked button back into its position in
 * the list. The blocking and the non-blocking way share the same box and read the answer from an
 * index stored on each button, so equal titles or roles cannot confuse it.
 */
#include "platform/appkit/alert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace tolvane {

namespace {

// Index 0 is a real answer, so a box that ended without a click gives nullopt instead.
std::optional<size_t> chosenIndex(QMessageBox& box) {
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked) return std::nullopt;
    const QVariant index = clicked->property("tolvane.alertIndex");
    if (!index.isValid()) return std::nullopt;
    return static_cast<size_t>(index.toULongLong());
}

}  // namespace

QMessageBox* Alert::build(QWidget* parent) const {
    auto* box = new QMessageBox(parent);
    box->setObjectName("alert");
    switch (style) {
        case Style::informational:
            box->setIcon(QMessageBox::Information);
            break;
        case Style::warning:
            box->setIcon(QMessageBox::Warning);
            break;
        case Style::critical:
            box->setIcon(QMessageBox::Critical);
            break;
    }
    box->setText(QString::fromStdString(messageText));
    box->setInformativeText(QString::fromStdString(informativeText));
    std::vector<std::string> titles = buttons;
    if (titles.empty()) titles.push_back("OK");
    for (size_t i = 0; i < titles.size(); ++i) {
        // With exactly two buttons the second is the only one with the reject role, so Qt lets
        // Escape choose it.
        QPushButton* button =
            box->addButton(QString::fromStdString(titles[i]),
                           i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        button->setObjectName(QString("alertButton%1").arg(i));
        button->setProperty("tolvane.alertIndex", static_cast<qulonglong>(i));
        if (i == 0) box->setDefaultButton(button);
    }
    return box;
}

std::optional<size_t> Alert::runModal(QWidget* parent) const {
    QMessageBox* box = build(parent);
    box->exec();
    // Read before the delete, since the clicked button belongs to the box.
    auto answer = chosenIndex(*box);
    delete box;
    return answer;
}

QMessageBox* Alert::show(QWidget* parent, std::function<void(std::optional<size_t>)> done) const {
    QMessageBox* box = build(parent);
    // The box frees itself after closing, so callers must not use the returned pointer beyond
    // that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, done = std::move(done)](int) {
        if (done) done(chosenIndex(*box));
    });
    box->open();
    return box;
}

}  // namespace tolvane
