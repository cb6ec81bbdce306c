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
    static constexpr const char* switchTitle = "Share anonymous usage statistics";
    static constexpr const char* captionText =
        "Sends a random ID, the app version and which features you use, like setup steps, "
        "settings and how many emails were translated. Never your emails, addresses or anything "
        "you type.";

    explicit UsageStatisticsSection(std::shared_ptr<Telemetry> telemetry,
                                    QWidget* parent = nullptr);
    ~UsageStatisticsSection() override;

  private:
    std::shared_ptr<Telemetry> telemetry_;
    QCheckBox* switch_;
    int observer_ = -1;
};

}  // namespace tolvane
