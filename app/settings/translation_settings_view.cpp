#include "app/settings/translation_settings_view.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/settings/translation_settings_store.h"
#include "shared/translation_settings.h"

namespace tolvane {

TranslationSettingsView::TranslationSettingsView(TranslationSettingsStore& store,
                                                 std::function<void()> onSetUpMail,
                                                 std::vector<SectionFactory> applicationSections,
                                                 QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("translationSettingsView");
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("settingsTabs");
    layout->addWidget(tabs_);

    auto* settingsPage = new QWidget;
    auto* form = new QVBoxLayout(settingsPage);
    baseLanguage_ = new QLabel(settingsPage);
    baseLanguage_->setObjectName("baseLanguageLabel");
    form->addWidget(baseLanguage_);
    auto* setUpMail = new QPushButton(tr("Set Up Mail…"), settingsPage);
    setUpMail->setObjectName("setUpMailButton");
    connect(setUpMail, &QPushButton::clicked, this, [onSetUpMail] {
        if (onSetUpMail) onSetUpMail();
    });
    form->addWidget(setUpMail, 0, Qt::AlignLeft);
    for (const auto& section : applicationSections) {
        if (QWidget* widget = section(settingsPage)) form->addWidget(widget);
    }
    form->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(settingsPage);
    tabs_->addTab(scroll, tr("Settings"));

    auto* languagesPage = new QWidget;
    languagesPage->setObjectName("languagesPage");
    auto* languages = new QVBoxLayout(languagesPage);
    requestedDownload_ = new QLabel(languagesPage);
    requestedDownload_->setObjectName("requestedDownloadLabel");
    languages->addWidget(requestedDownload_);
    languages->addStretch(1);
    tabs_->addTab(languagesPage, tr("Languages"));

    connect(&store_, &TranslationSettingsStore::didReload, this, &TranslationSettingsView::refresh);
    connect(&store_, &TranslationSettingsStore::downloadRequestChanged, this,
            &TranslationSettingsView::takeDownloadRequest);
    refresh();
    takeDownloadRequest();
}

void TranslationSettingsView::refresh() {
    const auto& code = store_.settings().baseLanguage;
    baseLanguage_->setText(
        tr("Translate into: %1")
            .arg(QString::fromStdString(TranslationSettings::displayName(code))));
}

void TranslationSettingsView::takeDownloadRequest() {
    auto code = store_.downloadRequest();
    if (!code) return;
    store_.setDownloadRequest(std::nullopt);
    tabs_->setCurrentIndex(1);
    requestedDownload_->setText(
        tr("Download requested: %1")
            .arg(QString::fromStdString(TranslationSettings::displayName(*code))));
}

}  // namespace tolvane
