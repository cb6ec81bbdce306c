#include "app/shell/update_dialogs.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/shell/localized.h"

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
    auto* box = makeBox(
        //: Title of the dialog that offers a newer version of Tolvane.
        Localized::text(QT_TRANSLATE_NOOP("Localized", "A new version of Tolvane is available")),
        //: Question in the update dialog; %@ is the new version number, for example 1.2.0.
        Localized::format("Tolvane %@ is available. Install it now?", {item.version}));
    box->setObjectName("updateFoundDialog");
    QPushButton* install = box->addButton(
        //: Button of the update dialog that downloads and installs the new version.
        Localized::text(QT_TRANSLATE_NOOP("Localized", "Install Update")), QMessageBox::AcceptRole);
    //: Button of the update dialog that leaves the update for later.
    box->addButton(Localized::text(QT_TRANSLATE_NOOP("Localized", "Not Now")),
                   QMessageBox::RejectRole);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, install, reply] { reply(box->clickedButton() == install); });
    box->open();
}

void UpdateDialogs::showUpdateNotFound(const UpdateUserState&) {
    auto* box = makeBox(
        //: Title of the dialog after a check for updates found none.
        Localized::text(QT_TRANSLATE_NOOP("Localized", "You're up to date")),
        //: Text of the dialog after a check for updates found none.
        Localized::text(QT_TRANSLATE_NOOP("Localized", "This is the newest version of Tolvane.")));
    box->setObjectName("updateNotFoundDialog");
    box->open();
}

void UpdateDialogs::showUpdaterError(const std::string& message, const UpdateUserState&) {
    auto* box = makeBox(
        //: Title of the dialog that shows why checking for or installing an update failed.
        Localized::text(QT_TRANSLATE_NOOP("Localized", "Update Error")),
        QString::fromStdString(message));
    box->setIcon(QMessageBox::Warning);
    box->setObjectName("updateErrorDialog");
    box->open();
}

void UpdateDialogs::showRestartMailAlert(const Updater::RestartMailAlert& alert,
                                         std::function<void()> closed) {
    // The alert names its texts by their keys (see Updater::restartMailAlert).
    const QString title = Localized::text(alert.messageText.c_str());
    auto* box = makeBox(title, title);
    box->setObjectName("restartMailAlert");
    box->setInformativeText(Localized::text(alert.informativeText.c_str()));
    box->addButton(Localized::text(alert.buttonTitle.c_str()), QMessageBox::AcceptRole);
    QObject::connect(box, &QMessageBox::finished, box, [closed] { closed(); });
    box->open();
}

}  // namespace tolvane
