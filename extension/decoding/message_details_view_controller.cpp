/*
 * Holds the details text for a mailkit view controller, either handed over ready-made or taken
 * from report(), which gives the same sentence for every record.
 */
#include "extension/decoding/message_details_view_controller.h"

namespace tolvane {
MessageDetailsViewController::MessageDetailsViewController(std::string detailsText,
                                                           QWidget* parent)
    : mailkit::ExtensionViewController(parent), detailsText_(std::move(detailsText)) {}
// The unnamed first parameter only selects this overload; its value is never read.
MessageDetailsViewController::MessageDetailsViewController(FromContext,
                                                           std::string_view contextRecord,
                                                           QWidget* parent)
    : mailkit::ExtensionViewController(parent), detailsText_(report(contextRecord)) {}
std::string MessageDetailsViewController::report(std::string_view) {
    return "No details available.";
}
void MessageDetailsViewController::loadView() {}
}  // namespace tolvane
