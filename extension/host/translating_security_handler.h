#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "extension/host/extension_runtime.h"
#include "extension/language/detection/plan_reason.h"
#include "extension/pipeline/mime_processing_result.h"
#include "platform/foundation/logger.h"
#include "platform/mailkit/message_security_handler.h"
#include "shared/translation_override.h"
#include "shared/translation_settings.h"

namespace tolvane {

// The one object through which the mail client reaches the extension: it decodes every incoming
// message within the decode gate's budget, and answers that the extension neither signs nor
// encrypts. It holds only its logger and the process's runtime, so any number may exist at once.
class TranslatingSecurityHandler : public mailkit::MessageSecurityHandler {
  public:
    explicit TranslatingSecurityHandler(std::shared_ptr<const ExtensionRuntime> runtime);

    std::unique_ptr<mailkit::ExtensionViewController> extensionViewControllerForMessageSigners(
        const std::vector<mailkit::MessageSigner>& signers) override;
    std::unique_ptr<mailkit::ExtensionViewController> extensionViewControllerForMessageContext(
        const mailkit::Data& context) override;
    void primaryActionClickedForMessageContext(const mailkit::Data& context,
                                               ViewControllerCompletion completion) override;
    void getEncodingStatusForMessage(const mailkit::Message& message,
                                     const mailkit::ComposeContext& composeContext,
                                     EncodingStatusCompletion completion) override;
    void encodeMessage(const mailkit::Message& message,
                       const mailkit::ComposeContext& composeContext,
                       EncodingCompletion completion) override;
    std::optional<mailkit::DecodedMessage> decodedMessageForMessageData(
        const mailkit::Data& data) override;

    // The decode proper, on the gate's worker thread: nothing when the message is best shown as
    // it arrived.
    virtual std::optional<mailkit::DecodedMessage> decode(const std::string& data,
                                                          const TranslationSettings& settings);

    // The answer for a message whose translation runs in the background; never nothing.
    std::optional<mailkit::DecodedMessage> translatingMessage(
        const std::string& data, const std::string& source, const std::string& messageKey,
        const std::string& cacheKey, const std::optional<TranslationOverride>& override,
        const TranslationSettings& settings, MonotonicTime start);

    // Asks the mail client to decode its visible messages again (the process's reload request).
    static void requestReload(const std::string& reason, bool invalidate = true);

    // "<byte count>-<hash>": names the message for the gate's late-reload bookkeeping.
    static std::string gateKey(std::string_view data);

  private:
    // The runtime's view for a context record; an empty view when it makes none.
    static std::unique_ptr<mailkit::ExtensionViewController> optionsView(
        const ExtensionRuntime& runtime, const std::string& context, bool fromBannerButton);

    struct Presented;
    struct Facts;
    Presented present(const Facts& facts, const std::optional<PlanReason>& plan, bool translated,
                      const std::optional<std::string>& language, std::string_view output,
                      const std::optional<std::string>& missingLanguage = std::nullopt) const;
    std::optional<mailkit::DecodedMessage> answer(const std::string& input, Presented presented,
                                                  const std::optional<PlanReason>& plan,
                                                  std::optional<std::string> context) const;
    std::optional<mailkit::DecodedMessage> cacheHit(const Facts& facts,
                                                    const TranslationCacheEntry& entry);
    std::optional<mailkit::DecodedMessage> freshResult(const Facts& facts,
                                                       const MimeProcessingResult& result);
    std::optional<mailkit::DecodedMessage> translating(const Facts& facts,
                                                       const std::string& source);
    int64_t elapsedMs(MonotonicTime start) const;

    std::shared_ptr<const ExtensionRuntime> runtime_;
    Logger logger_{"app.tolvane.mac.extension", "MessageSecurityHandler"};
};

}  // namespace tolvane
