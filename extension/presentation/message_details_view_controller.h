#pragma once

#include <string>
#include <string_view>

#include "platform/mailkit/extension_view_controller.h"

namespace tolvane {

// A read-only, selectable block of text: the signers view, and the message details report that the
// options popup copies from a decoded message's context record.
class MessageDetailsViewController : public mailkit::ExtensionViewController {
  public:
    struct FromContext {};
    explicit MessageDetailsViewController(std::string detailsText, QWidget* parent = nullptr);
    MessageDetailsViewController(FromContext, std::string_view contextRecord,
                                 QWidget* parent = nullptr);

    const std::string& detailsText() const { return detailsText_; }

    // The report built from a context record's bytes; never fails.
    static std::string report(std::string_view contextRecord);

  protected:
    void loadView() override;

  private:
    std::string detailsText_;
};

}  // namespace tolvane
