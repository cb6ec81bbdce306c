/*
 * Loads the built-in translations from the program's resources and looks texts up in them. lookup
 * goes through the application object when there is one, after install has given it the
 * translators, and otherwise asks the English translator directly. The translators are made on
 * first use and shared by all later calls.
 */
#include "platform/appkit/catalogue_translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <mutex>

namespace tolvane::CatalogueTranslations {
namespace {

QString directory() {
    return QStringLiteral(":/tolvane/translations");
}

// Kept for the life of the process: the application holds its translators by pointer.
QTranslator& english() {
    static QTranslator* translator = [] {
        // A failed load leaves the translator empty, which install checks before adding it.
        auto* loaded = new QTranslator;
        (void)loaded->load(QStringLiteral("tolvane_en"), directory());
        return loaded;
    }();
    return *translator;
}

}  // namespace

void install() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    // Once per application object: a program that makes a new one (the tests do) installs again.
    static std::mutex lock;
    static QCoreApplication* installedIn = nullptr;
    std::lock_guard guard(lock);
    if (installedIn == application) return;
    installedIn = application;
    // Qt asks the translator installed last first, so English must go in before the local one to
    // serve only as its fallback.
    if (!english().isEmpty()) QCoreApplication::installTranslator(&english());
    if (QLocale().language() == QLocale::English) return;
    // Chosen once, from the locale at the first call that gets here: for de_DE it can find
    // tolvane_de_DE or the more general tolvane_de. A failed load is remembered as null and not
    // tried again.
    static QTranslator* local = [] {
        auto* loaded = new QTranslator;
        if (loaded->load(QLocale(), QStringLiteral("tolvane"), QStringLiteral("_"), directory()))
            return loaded;
        delete loaded;
        return static_cast<QTranslator*>(nullptr);
    }();
    if (local) QCoreApplication::installTranslator(local);
}

std::string lookup(const char* context, const std::string& key) {
    const QByteArray source = QByteArray::fromStdString(key);
    if (!QCoreApplication::instance())
        return english().translate(context, source.constData()).toStdString();
    install();
    return QCoreApplication::translate(context, source.constData()).toStdString();
}

}  // namespace tolvane::CatalogueTranslations
