/*
 * Supplies the widgets and helpers that give the onboarding screens a common look: the main
 * button, the icon, labels, link buttons, font sizing and layout clearing. The label and button
 * helpers return widgets owned by the parent passed in. Text arrives as std::string and goes
 * through qt on its way into Qt, while colours come from SymbolImage or the caller.
 */
#include "app/onboarding/onboarding_widgets.h"

#include <QLayout>
#include <QPalette>
#include <QShortcut>

#include "platform/appkit/symbol_image.h"

namespace tolvane {

OnboardingButton::OnboardingButton(const QString& title, std::function<void()> action,
                                   QWidget* parent)
    : QPushButton(title, parent) {
    setDefault(true);
    setAutoDefault(true);
    setMinimumWidth(200);
    setMinimumHeight(34);
    QFont bigger = font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.1);
    setFont(bigger);
    // An empty action is allowed; the button then does nothing when clicked.
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    // The window's default action: Return presses the button wherever the focus is (a widget
    // window has no default button of its own). Only the shown step's button is active.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Return and the keypad's Enter are separate keys in Qt, so each needs its own shortcut.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Going through click() gives the keyboard the same path as the mouse.
            if (isEnabled() && isVisible()) click();
        });
    }
}

TolvaneHelperImage::TolvaneHelperImage(int size, QWidget* parent) : QLabel(parent) {
    setObjectName("tolvaneHelperImage");
    setPixmap(SymbolImage::applicationIcon(size));
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    setAccessibleName(QString());
}

namespace OnboardingWidgets {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* textLabel(const std::string& content, const char* objectName, QWidget* parent,
                  bool secondary) {
    auto* label = new QLabel(qt(content), parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // Stops Qt from guessing the format, so characters that look like markup are shown as they
    // are.
    label->setTextFormat(Qt::PlainText);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, SymbolImage::secondary());
        label->setPalette(palette);
    }
    return label;
}

QLabel* symbol(const std::string& name, const QColor& color, int size, const char* objectName,
               QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    SymbolImage::show(label, qt(name), color, size);
    return label;
}

QPushButton* linkButton(const std::string& title, const char* objectName, QWidget* parent) {
    auto* button = new QPushButton(qt(title), parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    // Keeps a focused link from becoming the default button of a dialog.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, SymbolImage::accent());
    button->setPalette(palette);
    return button;
}

void fitWrapped(QLabel* label, int width) {
    label->setFixedWidth(width);
    // Only a minimum, so the layout may still make the label taller.
    label->setMinimumHeight(label->heightForWidth(width));
}

void applyFont(QWidget* widget, double pointSize, bool bold) {
    QFont font = widget->font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    widget->setFont(font);
}

// A point is 1/72 inch, so 30 pixels give 22.5 points and 24 give 18.
double titlePointSize(double pixelsAt96Dpi) {
    return pixelsAt96Dpi * 72.0 / 96.0;
}

void applyTitleFont(QWidget* widget, double pixelsAt96Dpi) {
    applyFont(widget, titlePointSize(pixelsAt96Dpi), true);
}

// takeAt returns null once the layout is empty, which ends the loop. Deleting a widget also
// deletes its children.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        // A nested layout is emptied before it is deleted, because deleting a layout leaves its
        // widgets alive. The item is that layout itself, so the next line frees it.
        if (QLayout* child = item->layout()) clear(child);
        delete item;
    }
}

}  // namespace OnboardingWidgets
}  // namespace tolvane
