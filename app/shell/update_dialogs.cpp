#include "app/shell/update_dialogs.h"

#include <QMessageBox>
#include <QPushButton>

namespace tolvane {
namespace {

QMessageBox* makeBox(const QString& title, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, title, text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

}  // namespace

void UpdateDialogs::showUpdateFound(const AppcastItem& item, const UpdateUserState&,
                                    std::function<void(bool)> reply) {
    auto* box = makeBox(QStringLiteral("A new version of Tolvane is available"),
                        QStringLiteral("Tolvane %1 is available. Install it now?")
                            .arg(QString::fromStdString(item.version)));
    box->setObjectName("updateFoundDialog");
    QPushButton* install =
        box->addButton(QStringLiteral("Install Update"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, install, reply] { reply(box->clickedButton() == install); });
    box->open();
}

void UpdateDialogs::showUpdateNotFound(const UpdateUserState&) {
    auto* box = makeBox(QStringLiteral("You're up to date"),
                        QStringLiteral("This is the newest version of Tolvane."));
    box->setObjectName("updateNotFoundDialog");
    box->open();
}

void UpdateDialogs::showUpdaterError(const std::string& message, const UpdateUserState&) {
    auto* box = makeBox(QStringLiteral("Update Error"), QString::fromStdString(message));
    box->setIcon(QMessageBox::Warning);
    box->setObjectName("updateErrorDialog");
    box->open();
}

void UpdateDialogs::showRestartMailAlert(const Updater::RestartMailAlert& alert,
                                         std::function<void()> closed) {
    auto* box = makeBox(QString::fromStdString(alert.messageText),
                        QString::fromStdString(alert.messageText));
    box->setObjectName("restartMailAlert");
    box->setInformativeText(QString::fromStdString(alert.informativeText));
    box->addButton(QString::fromStdString(alert.buttonTitle), QMessageBox::AcceptRole);
    QObject::connect(box, &QMessageBox::finished, box, [closed] { closed(); });
    box->open();
}

}  // namespace tolvane
