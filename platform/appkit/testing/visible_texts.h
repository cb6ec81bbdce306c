#pragma once

// What a user reads in a widget tree, for the tests that check where texts come from; and a
// translator that marks every text it is asked for. Header-only:
//
//     MarkingTranslator marking;               // every looked-up text becomes ⟦text⟧
//     QCoreApplication::installTranslator(&marking);
//     for (const QString& text : visibleTexts(window)) ...
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QTranslator>
#include <QWidget>

namespace tolvane::test_support {

class MarkingTranslator final : public QTranslator {
  public:
    static QString mark(const QString& text) { return QChar(0x27E6) + text + QChar(0x27E7); }
    static bool isMarked(const QString& text) { return text.contains(QChar(0x27E6)); }

    QString translate(const char*, const char* source, const char*, int) const override {
        return mark(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};

// The texts shown by `root` and the widgets under it that are not hidden explicitly: labels
// (rich text as read), buttons, group titles, menus' items (a menu bar's menus and commands
// too), fields' placeholders, window titles and tooltips. Empty texts are left out.
inline QStringList visibleTexts(QWidget* root) {
    QStringList texts;
    auto add = [&](const QString& text) {
        if (!text.trimmed().isEmpty()) texts << text;
    };
    const auto addMenu = [&](const QList<QAction*>& actions, auto& self) -> void {
        for (QAction* action : actions) {
            if (!action->isVisible() || action->isSeparator()) continue;
            add(action->text());
            if (QMenu* menu = action->menu()) self(menu->actions(), self);
        }
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget->isHidden() && widget != root) continue;
        if (widget->isWindow()) add(widget->windowTitle());
        add(widget->toolTip());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (Qt::mightBeRichText(label->text())) {
                QTextDocument document;
                document.setHtml(label->text());
                add(document.toPlainText());
            } else {
                add(label->text());
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            add(button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            add(group->title());
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            add(field->placeholderText());
        } else if (auto* menu = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < menu->count(); ++i) add(menu->itemText(i));
        } else if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
            addMenu(bar->actions(), addMenu);
        }
    }
    return texts;
}

}  // namespace tolvane::test_support
