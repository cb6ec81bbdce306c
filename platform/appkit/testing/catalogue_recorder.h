#pragma once

// Which texts the screens looked up that no translator would see. Header-only:
//
//     CatalogueRecorder recorder;      // installed last, so it hears every lookup first
//     ... open windows, popups, menus ...
//     EXPECT_EQ(recorder.missingFrom(TEMPLATE_PATH), std::vector<std::string>{});
//
// Reading the code for its texts misses every key that reaches a lookup through a variable, a
// table or a condition; recording what the running screens ask for does not.
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTranslator>
#include <QXmlStreamReader>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/catalogue_translations.h"

namespace tolvane::test_support {

class CatalogueRecorder final : public QTranslator {
  public:
    using Entry = std::pair<std::string, std::string>;  // context, key

    CatalogueRecorder() {
        // The built-in catalogues go in first, as at every program's start; installed after
        // them, the recorder is asked before any of them.
        CatalogueTranslations::install();
        QCoreApplication::installTranslator(this);
    }
    ~CatalogueRecorder() override { QCoreApplication::removeTranslator(this); }

    // Records the lookup and answers nothing, so the translators behind it answer as usual.
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (context && source && !isToolkitContext(context)) {
            std::lock_guard guard(lock_);
            recorded_.emplace(context, source);
        }
        return {};
    }
    bool isEmpty() const override { return false; }

    std::set<Entry> recorded() const {
        std::lock_guard guard(lock_);
        return recorded_;
    }

    // The recorded texts that the catalogue source at `path` (a .ts file) has no entry for, each
    // as `Context: "key"`; one line naming the file when it cannot be read.
    std::vector<std::string> missingFrom(const std::string& path) const {
        std::vector<std::string> missing;
        const std::set<Entry> known = entriesOf(path);
        if (known.empty()) return {"no catalogue entries could be read from " + path};
        for (const auto& [context, key] : recorded()) {
            if (!known.count({context, key})) missing.push_back(context + ": \"" + key + "\"");
        }
        return missing;
    }

    // Every (context, source) of a .ts file.
    static std::set<Entry> entriesOf(const std::string& path) {
        std::set<Entry> entries;
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) return entries;
        QXmlStreamReader xml(&file);
        std::string context;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QStringLiteral("name")) {
                context = xml.readElementText().toStdString();
            } else if (xml.name() == QStringLiteral("source")) {
                entries.emplace(context, xml.readElementText().toStdString());
            }
        }
        return entries;
    }

  private:
    // Qt's own widgets look up their words (a line edit's menu, a dialog's buttons) under their
    // class names; those belong to Qt's translations, not to ours.
    static bool isToolkitContext(const char* context) {
        return context[0] == 'Q' && context[1] >= 'A' && context[1] <= 'Z';
    }

    mutable std::mutex lock_;
    mutable std::set<Entry> recorded_;
};

}  // namespace tolvane::test_support
