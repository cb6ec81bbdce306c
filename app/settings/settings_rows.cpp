/*
 * Builds the cards, switches, value rows, links and sender rules that settings pages are put
 * together from, and takes such rows down again. Most widgets start without a parent and get one
 * when their layout belongs to a widget, so a caller must add what it receives to a page. No state
 * is kept between calls: a page is filled through the returned layouts and emptied with `clear()`.
 */
#include "app/settings/settings_rows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settings/settings_style.h"
#include "platform/appkit/symbol_image.h"

namespace tolvane {

namespace SettingsRows {

// The title and the card go into `page`, the rows into the returned layout, so clearing that
// layout leaves an empty card under its title.
QVBoxLayout* addSection(QVBoxLayout* page, const QString& objectName, const QString& title) {
    if (!title.isEmpty()) {
        auto* header = new QLabel(title);
        QFont bold = header->font();
        bold.setWeight(QFont::DemiBold);
        header->setFont(bold);
        page->addWidget(header);
    }
    auto* box = new QWidget;
    box->setObjectName(objectName);
    SettingsStyle::makeCard(box);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(8);
    page->addWidget(box);
    return rows;
}

QCheckBox* switchRow(const QString& title, const char* objectName) {
    auto* box = new QCheckBox(title);
    box->setObjectName(objectName);
    return box;
}

// The stretch takes the spare width, which pushes `value` to the right edge. Clearing a layout
// that holds this row deletes `value` too.
QHBoxLayout* valueRow(const QString& title, QWidget* value) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(title));
    row->addStretch(1);
    row->addWidget(value);
    return row;
}

QPushButton* linkButton(const QString& title, const char* objectName, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; text-align: left; }")
            .arg(SettingsStyle::rgba(SettingsStyle::color(Tint::accent))));
    return button;
}

void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deletion waits for the event loop, so the widget is hidden now; otherwise it would stay
        // visible at its old place beside its replacements.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // A nested layout is its own item: it must be emptied before the delete below destroys it,
        // or its widgets would stay behind on the parent.
        if (QLayout* inner = item->layout()) clear(inner);
        delete item;
    }
}

}  // namespace SettingsRows

SenderRuleRow::SenderRuleRow(int index, const std::string& address, const QString& ruleText,
                             const QString& removeHelp, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("senderRule%1").arg(index));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    auto* shown = new QLabel(QString::fromStdString(address));
    shown->setObjectName(QStringLiteral("senderRuleAddress%1").arg(index));
    // A sender writes this address: markup in it is shown, never obeyed.
    shown->setTextFormat(Qt::PlainText);
    line->addWidget(shown);
    line->addStretch(1);
    auto* mode = SettingsStyle::caption(ruleText);
    mode->setWordWrap(false);
    line->addWidget(mode);
    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("senderRuleRemove%1").arg(index));
    remove->setAutoRaise(true);
    remove->setIcon(SymbolImage::icon("minus.circle", SettingsStyle::color(Tint::secondary)));
    remove->setToolTip(removeHelp);
    // The address is copied into the handler because the reference may not outlive the
    // constructor. The signal carries the address, not `index`, which serves the object names
    // only.
    connect(remove, &QToolButton::clicked, this, [this, address] { emit removeClicked(address); });
    line->addWidget(remove);
}

}  // namespace tolvane
