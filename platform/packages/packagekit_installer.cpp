/*
 * Runs an install as a chain of asynchronous steps: install() checks the names, resolve() turns
 * them into package ids in a first transaction, and installIds() installs those ids in a second.
 * createTransaction() asks the daemon for the object path that each of the two works on. The steps
 * hand the caller's callbacks along, wrapped in Once, because a transaction can end by a failed
 * call, a finish or a lost daemon. A transaction is retired, its handlers dropped and its deletion
 * queued, as soon as one of these has been seen.
 */
#include "platform/packages/packagekit_installer.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <algorithm>
#include <memory>

#include "platform/foundation/logger.h"
#include "platform/foundation/required.h"
#include "platform/packages/packagekit_transaction.h"
#include "platform/translation/translation_service.h"

namespace tolvane {

namespace {

// Built on the first call, so no logger is made during static initialization.
const Logger& logger() {
    static const Logger log("app.tolvane.mac.packages", "packagekit");
    return log;
}

// The name part of a package id "name;version;arch;data".
QString packageIdName(const QString& packageId) {
    // "apertium-fr-es;0.9.2-1;all;debian" gives "apertium-fr-es"; an id without a semicolon comes
    // back whole.
    return packageId.section(QLatin1Char(';'), 0, 0);
}

// Calls `started` at most once, however many of the transaction's signals want to.
struct Once {
    // An empty function counts as done from the start, and calling it does nothing.
    explicit Once(PackageInstaller::Started started) : started_(std::move(started)) {}
    bool done() const { return !started_; }
    void operator()(std::optional<LanguagePackError> error) {
        if (!started_) return;
        // The function is moved out and the member cleared before the call, so a callback that
        // leads back here finds it done and is not called again.
        auto started = std::move(started_);
        started_ = nullptr;
        started(std::move(error));
    }

  private:
    PackageInstaller::Started started_;
};

// Turns an unsuccessful finish of either transaction into an error. An absent code compares
// unequal to the constants, so the tests on it need no check of their own.
LanguagePackError finishedError(uint exit, std::optional<uint> code, const QString& details) {
    using Code = LanguagePackError::Code;
    std::string text = details.toStdString();
    // Tested before the exit, so that a refused authorization is told as refused whatever exit
    // comes with it: code 48 with "not allowed" gives "The install was not authorized. not
    // allowed".
    if (code == PackageKitTransaction::errorNotAuthorized) {
        return {Code::refused, "The install was not authorized. " + text};
    }
    // Either sign is enough: the exit alone, without an error code, or the code with some other
    // exit.
    if (exit == PackageKitTransaction::exitCancelled ||
        code == PackageKitTransaction::errorTransactionCancelled) {
        return {Code::cancelled, "The install was cancelled. " + text};
    }
    // The service's own words where it gave them: they are what a user can act on.
    if (!text.empty()) return {Code::failed, text};
    // Exit 2 without a code reads "(exit 2)", with code 5 "(exit 2, error 5)".
    return {Code::failed, "The package service ended without installing (exit " +
                              std::to_string(exit) +
                              (code ? ", error " + std::to_string(*code) : std::string()) + ")."};
}

}  // namespace

PackageKitInstaller::PackageKitInstaller(std::shared_ptr<const TranslationService> service,
                                         QDBusConnection bus, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      service_(required(std::move(service), "PackageKitInstaller service")) {}

PackageKitInstaller::~PackageKitInstaller() = default;

// Both early refusals are queued on the event loop, so `started` does not run before install() has
// returned, just as when the answer comes over D-Bus. The names are checked before the bus, so an
// unknown package is reported as such even without a connection.
void PackageKitInstaller::install(const std::vector<std::string>& packages, Started started,
                                  Ended ended) {
    // all_of holds for an empty list, so emptiness needs its own test.
    const bool allKnown =
        !packages.empty() &&
        std::all_of(packages.begin(), packages.end(),
                    [this](const auto& package) { return service_->isLanguagePack(package); });
    if (!allKnown) {
        // Only the table's packages are ever installed; anything else is refused unseen.
        QMetaObject::invokeMethod(
            this,
            [started = std::move(started)] {
                started(LanguagePackError{LanguagePackError::Code::unavailable,
                                          "Not a language pack."});
            },
            Qt::QueuedConnection);
        return;
    }
    if (!bus_.isConnected()) {
        QMetaObject::invokeMethod(
            this,
            [started = std::move(started)] {
                started(LanguagePackError{LanguagePackError::Code::serviceMissing,
                                          "The system bus is not available."});
            },
            Qt::QueuedConnection);
        return;
    }
    // Repeated names are dropped and the first ones keep their order. resolve() files each id
    // under the first index of its name, so the slot of a repeat would stay empty and fail the
    // install as unavailable.
    QStringList names;
    for (const auto& package : packages) {
        const QString name = QString::fromStdString(package);
        if (!names.contains(name)) names << name;
    }
    resolve(names, std::move(started), std::move(ended));
}

// `then` gets either an error and an empty path, or no error and the path of the new transaction
// object.
void PackageKitInstaller::createTransaction(
    std::function<void(std::optional<LanguagePackError>, QString)> then) {
    auto message = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QStringLiteral("/org/freedesktop/PackageKit"),
        QStringLiteral("org.freedesktop.PackageKit"), QStringLiteral("CreateTransaction"));
    // The watcher is a child of the installer: if the installer goes first, the reply is dropped
    // and `then` is not called.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, then = std::move(then)] {
        // Deleted later, since this runs inside the watcher's own signal and the reply is still
        // read from it below.
        watcher->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            then(packageKitCallError(reply.error().name(), reply.error().message()), {});
            return;
        }
        then(std::nullopt, reply.value().path());
    });
}

// Success here does not call `started`; it passes the callbacks on to installIds(). Every failure
// on the way ends the install through `once`, and `ended` is then not called.
void PackageKitInstaller::resolve(const QStringList& names, Started started, Ended ended) {
    auto once = std::make_shared<Once>(std::move(started));
    // Mutable, so that `ended` can be moved on into the finished handler.
    createTransaction([this, once, names, ended = std::move(ended)](
                          std::optional<LanguagePackError> error, QString path) mutable {
        if (error) return (*once)(std::move(error));
        // The id of each name, in the order of the names.
        auto found = std::make_shared<QStringList>();
        // Empty slots let an id be stored at the index of its name in whatever order the daemon
        // reports them; a slot still empty at the end marks a missing package.
        for (qsizetype i = 0; i < names.size(); ++i) found->append(QString());
        // The handlers are built before the transaction they retire, so they share this holder,
        // which is filled once the object exists.
        auto self = std::make_shared<PackageKitTransaction*>(nullptr);
        auto retire = [self] {
            (*self)->detach();
            (*self)->deleteLater();
        };
        PackageKitTransaction::Handlers handlers;
        // Takes the first available id for a name and ignores later ones, as well as packages that
        // were not asked for (index -1).
        handlers.package = [found, names](uint info, const QString& packageId) {
            const qsizetype index = names.indexOf(packageIdName(packageId));
            if (info == PackageKitTransaction::infoAvailable && index >= 0 &&
                (*found)[index].isEmpty()) {
                (*found)[index] = packageId;
            }
        };
        handlers.finished = [this, once, found, names, retire, ended = std::move(ended)](
                                uint exit, std::optional<uint> code, const QString& details) {
            // Retired first, so that a daemon leaving the bus later is not reported for a
            // transaction that is already over.
            retire();
            if (exit != PackageKitTransaction::exitSuccess) {
                return (*once)(finishedError(exit, code, details));
            }
            // Half a route is no use: nothing is installed unless every package can be.
            for (qsizetype i = 0; i < names.size(); ++i) {
                // A successful finish does not mean that every name was found: a name the daemon
                // does not know just yields no Package signal.
                if (!(*found)[i].isEmpty()) continue;
                return (*once)(LanguagePackError{
                    LanguagePackError::Code::unavailable,
                    "The package service has no installable " + names[i].toStdString() + "."});
            }
            installIds(
                *found,
                [once](std::optional<LanguagePackError> error) { (*once)(std::move(error)); },
                ended);
        };
        handlers.vanished = [once, retire] {
            retire();
            (*once)(
                LanguagePackError{LanguagePackError::Code::failed, "The package service stopped."});
        };
        *self = new PackageKitTransaction(bus_, path, std::move(handlers), this);
        // The two filters add up to 8 + 65536 = 65544. The explicit 64-bit type fixes the D-Bus
        // type of the argument.
        const QVariantList arguments = {
            QVariant::fromValue<qulonglong>(PackageKitTransaction::filterNotInstalled |
                                            PackageKitTransaction::filterNewest),
            names};
        (*self)->call(QStringLiteral("Resolve"), arguments,
                      [once, retire](std::optional<LanguagePackError> error) {
                          // An accepted call settles nothing yet; the result comes with the
                          // signals. A failed call is followed by no finish to wait for, so it
                          // ends the transaction here.
                          if (!error) return;
                          retire();
                          (*once)(std::move(error));
                      });
    });
}

// Whether `once` is done records whether the install got under way, and so decides who hears of a
// failure: `started` before that point, `ended` after it.
void PackageKitInstaller::installIds(const QStringList& packageIds, Started started, Ended ended) {
    auto once = std::make_shared<Once>(std::move(started));
    // The end is told only for an install that got under way, and once.
    auto end = std::make_shared<Once>(std::move(ended));
    createTransaction([this, once, end, packageIds](std::optional<LanguagePackError> error,
                                                    QString path) {
        if (error) return (*once)(std::move(error));
        auto self = std::make_shared<PackageKitTransaction*>(nullptr);
        auto retire = [self] {
            (*self)->detach();
            (*self)->deleteLater();
        };
        PackageKitTransaction::Handlers handlers;
        // Past the authorization: the install runs or waits its turn in the daemon's queue.
        handlers.progressed = [once] { (*once)(std::nullopt); };
        // A Package signal counts as being under way too, whatever its info value.
        handlers.package = [once](uint, const QString&) { (*once)(std::nullopt); };
        handlers.finished = [once, end, retire, packageIds](uint exit, std::optional<uint> code,
                                                            const QString& details) {
            retire();
            // A small install can finish without reporting progress. Calling `once` first makes
            // `started` come before `ended` in that case too; if progress was reported, it does
            // nothing.
            if (exit == PackageKitTransaction::exitSuccess) {
                (*once)(std::nullopt);
                return (*end)(std::nullopt);
            }
            auto failure = finishedError(exit, code, details);
            // With status 31 (waiting) and then code 48, `once` is still open and the refusal goes
            // to `started`. With status 1 and then code 5, `started` has been told of success, so
            // the failure is logged and goes to `ended`.
            if (once->done()) {
                logger().error("Install of %{public}s ended without success: %{public}s",
                               {packageIds.join(QLatin1Char(',')).toStdString(), failure.message});
                return (*end)(std::move(failure));
            }
            (*once)(std::move(failure));
        };
        // Without this, a daemon that stops midway would leave the caller waiting, as no Finished
        // would come.
        handlers.vanished = [once, end, retire] {
            retire();
            const LanguagePackError stopped{LanguagePackError::Code::failed,
                                            "The package service stopped."};
            if (once->done()) return (*end)(stopped);
            (*once)(stopped);
        };
        *self = new PackageKitTransaction(bus_, path, std::move(handlers), this);
        // Interactive, so that the desktop asks the user for authorization.
        (*self)->call(QStringLiteral("SetHints"), {QStringList{QStringLiteral("interactive=true")}},
                      [](std::optional<LanguagePackError>) {});
        // Sent right after SetHints without waiting for its reply: D-Bus keeps the order of
        // messages between two connections, so the hint arrives before the install. The flag's
        // value is 2.
        const QVariantList arguments = {
            QVariant::fromValue<qulonglong>(PackageKitTransaction::flagOnlyTrusted), packageIds};
        (*self)->call(QStringLiteral("InstallPackages"), arguments,
                      [once, retire](std::optional<LanguagePackError> error) {
                          // The call can be refused before any signal is emitted, and then this is
                          // the one place that learns of it.
                          if (!error) return;
                          retire();
                          (*once)(std::move(error));
                      });
    });
}

}  // namespace tolvane
