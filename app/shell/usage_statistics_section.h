#pragma once

#include <QGroupBox>
#include <memory>

class QCheckBox;

namespace tolvane {

class Telemetry;

// The settings window's "Privacy" section: the usage-statistics switch bound to the service, and
// what is sent.
class UsageStatisticsSection : public QGroupBox {
  public:
    // Keys of the shell's catalogue (Localized).
    //: The switch in the settings window's Privacy section.
    static constexpr const char* switchTitle =
        QT_TRANSLATE_NOOP("Localized", "Share anonymous usage statistics");
    //: Caption under the usage statistics switch: what is sent and what never is.
    static constexpr const char* captionText = QT_TRANSLATE_NOOP(
        "Localized",
        "Sends a random ID, the app version and which features you use, like setup steps, "
        "settings and how many emails were translated. Never your emails, addresses or anything "
        "you type.");

    explicit UsageStatisticsSection(std::shared_ptr<Telemetry> telemetry,
                                    QWidget* parent = nullptr);
    ~UsageStatisticsSection() override;

  private:
    std::shared_ptr<Telemetry> telemetry_;
    QCheckBox* switch_;
    int observer_ = -1;
};

}  // namespace tolvane
