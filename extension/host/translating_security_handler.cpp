#include "extension/host/translating_security_handler.h"

#include <functional>
#include <set>
#include <utility>

#include "extension/host/reload_request.h"
#include "extension/language/detection/translation_policy.h"
#include "extension/mime/lossless_mime_object.h"
#include "extension/pipeline/decoded_message_context.h"
#include "extension/pipeline/message_key.h"
#include "extension/presentation/banner_hints.h"
#include "extension/presentation/banner_policy.h"
#include "extension/presentation/in_email_banner.h"
#include "extension/presentation/message_details_view_controller.h"
#include "platform/foundation/main_queue.h"
#include "shared/extension_status.h"
#include "shared/usage_counters.h"

namespace tolvane {

struct TranslatingSecurityHandler::Facts {
    const std::string& input;
    const TranslationSettings& settings;
    std::string messageKey;
    std::optional<std::string> senderKey;
    std::optional<TranslationOverride> override;
    std::string cacheKey;
    std::string signature;
    MonotonicTime start;
    // The input as the protection check parsed it, while nothing has been written into it: the
    // in-email banner goes into it when the message is shown as it arrived.
    std::shared_ptr<LosslessMime> parsed;
};

// What the mail client is shown: the bytes it was handed (the input, a cached message or the
// pipeline's output, all of which outlive the answer being made), unless the in-email banner was
// written into a new copy of them.
struct TranslatingSecurityHandler::Presented {
    std::string_view given;
    std::optional<std::string> withBanner;
    std::optional<mailkit::DecodedMessageBanner> banner;

    std::string_view output() const { return withBanner ? std::string_view(*withBanner) : given; }
};

namespace {

mailkit::Data toData(std::string_view bytes) {
    return mailkit::Data(bytes.begin(), bytes.end());
}

// The part of a message the translation record reads (for the sample marker): it is recorded
// later on another queue, which then keeps this much of the message instead of all of it.
std::string sampleWindow(std::string_view message) {
    return std::string(message.substr(0, ExtensionStatus::sampleWindow));
}

// The steps from "process" on: the pipeline itself, or the answer being made from a result that
// is already there. A decode in one of them is worth the longer wait; giving it up would throw
// away a finished result. So is a decode whose trace has already ended (no step): its work has
// returned its answer and is handing it to the gate, which asks only about a decode it started
// and has not yet seen finish. A translation that ran out of its time and went on in the
// background ends this way at the moment the caller's wait ends, and its "Translating…" must reach
// the mail client.
bool answerUnderway(const std::optional<std::string>& step) {
    static const std::set<std::string, std::less<>> steps = {"process", "present", "cacheStore",
                                                             "cacheHitPresent"};
    return !step || steps.contains(*step);
}

}  // namespace

TranslatingSecurityHandler::TranslatingSecurityHandler(
    std::shared_ptr<const ExtensionRuntime> runtime)
    : runtime_(std::move(runtime)) {}

std::unique_ptr<mailkit::ExtensionViewController>
TranslatingSecurityHandler::extensionViewControllerForMessageSigners(
    const std::vector<mailkit::MessageSigner>&) {
    logger_.info("Extension view controller requested for signers");
    return std::make_unique<MessageDetailsViewController>(
        "TolvaneExtension: This message is marked encrypted (cosmetic).");
}

std::unique_ptr<mailkit::ExtensionViewController>
TranslatingSecurityHandler::extensionViewControllerForMessageContext(const mailkit::Data& context) {
    logger_.info("Extension view controller requested for message context");
    return optionsView(*runtime_, std::string(context.begin(), context.end()), false);
}

void TranslatingSecurityHandler::primaryActionClickedForMessageContext(
    const mailkit::Data& context, ViewControllerCompletion completion) {
    logger_.notice("Banner primary action clicked (context %{public}ld bytes)",
                   {static_cast<long>(context.size())});
    // The popup is a widget and its model changes only on the main queue, whatever thread
    // delivered the click; the mail client gets it through the completion.
    MainQueue::queue()->async([runtime = runtime_, logger = logger_,
                               bytes = std::string(context.begin(), context.end()),
                               completion = std::move(completion)] {
        auto view = optionsView(*runtime, bytes, true);
        logger.notice("Returning translation options for banner action");
        if (completion) completion(std::move(view));
    });
}

std::unique_ptr<mailkit::ExtensionViewController> TranslatingSecurityHandler::optionsView(
    const ExtensionRuntime& runtime, const std::string& context, bool fromBannerButton) {
    if (runtime.optionsView) {
        if (auto view = runtime.optionsView(context, fromBannerButton)) return view;
    }
    return std::make_unique<mailkit::ExtensionViewController>();
}

void TranslatingSecurityHandler::getEncodingStatusForMessage(const mailkit::Message& message,
                                                             const mailkit::ComposeContext&,
                                                             EncodingStatusCompletion completion) {
    logger_.info("Getting encoding status for message: %s", {message.subject});
    if (completion) completion(mailkit::OutgoingMessageEncodingStatus{false, false, {}, {}});
}

void TranslatingSecurityHandler::encodeMessage(const mailkit::Message& message,
                                               const mailkit::ComposeContext&,
                                               EncodingCompletion completion) {
    logger_.info("Encoding message: %s", {message.subject});
    if (completion) completion(mailkit::MessageEncodingResult{});
}

void TranslatingSecurityHandler::requestReload(const std::string& reason, bool invalidate) {
    ReloadRequest::requestReload(reason, invalidate);
}

std::string TranslatingSecurityHandler::gateKey(std::string_view data) {
    auto hash = static_cast<long long>(std::hash<std::string_view>{}(data));
    return std::to_string(data.size()) + "-" + std::to_string(hash);
}

std::optional<mailkit::DecodedMessage> TranslatingSecurityHandler::decodedMessageForMessageData(
    const mailkit::Data& data) {
    using Answer = std::optional<mailkit::DecodedMessage>;
    auto runtime = runtime_;
    const MonotonicTime calledAt = runtime->clock->monotonicNow();
    // One copy of the message, shared with the work that may outlive this call.
    auto bytes = std::make_shared<const std::string>(data.begin(), data.end());
    const auto& trace = *runtime->trace;
    DecodeTrace::Id id = trace.begin(static_cast<long>(bytes->size()));

    runtime->sharedState->async(
        [runtime] { ExtensionStatus::markSeen(runtime->clock->now(), *runtime->defaults); });

    // The work may outlive this call and this handler: it holds a handler of its own.
    auto worker = std::make_shared<TranslatingSecurityHandler>(runtime);
    auto outcome = runtime->gate->run<Answer>(
        gateKey(*bytes), [runtime, id] { return answerUnderway(runtime->trace->currentStep(id)); },
        [](const Answer& answer) { return answer.has_value(); },
        [runtime, worker, id, bytes]() -> Answer {
            runtime->trace->bind(id);
            Answer answer;
            try {
                runtime->trace->step("settings");
                TranslationSettings settings = runtime->sharedState->settings().get().settings;
                answer = worker->decode(*bytes, settings);
            } catch (...) {
                // The gate logs the failure and answers the original; the decode has ended all
                // the same, so its trace ends here (no stall report, no lingering in-flight count).
                runtime->trace->end(id, true);
                throw;
            }
            runtime->trace->end(id, !answer.has_value());
            return answer;
        },
        calledAt);
    switch (outcome.kind) {
        case DecodeGate::OutcomeKind::finished:
            return outcome.result ? std::move(*outcome.result) : std::nullopt;
        case DecodeGate::OutcomeKind::skipped:
            trace.skipped(id, outcome.overdue);
            UsageCounters::record(UsageCounters::Key::skipped, runtime->clock->now());
            return std::nullopt;
        case DecodeGate::OutcomeKind::timedOut:
            trace.markReturnedEarly(id, "deadline");
            UsageCounters::record(UsageCounters::Key::deadline, runtime->clock->now());
            return std::nullopt;
    }
    return std::nullopt;
}

int64_t TranslatingSecurityHandler::elapsedMs(MonotonicTime start) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(runtime_->clock->monotonicNow() -
                                                                 start)
        .count();
}

std::optional<mailkit::DecodedMessage> TranslatingSecurityHandler::decode(
    const std::string& data, const TranslationSettings& settings) {
    if (!settings.enabled) return std::nullopt;
    const auto& trace = *runtime_->trace;
    trace.step("protectedCheck");
    MimeBridge::Checked checked = MimeBridge::check(data);
    if (checked.isProtected) {
        logger_.notice("Decode skipped: signed or encrypted message bytes=%{public}ld",
                       {static_cast<long>(data.size())});
        return std::nullopt;
    }
    logger_.info("Decoding message from data (MIME parse and transform)");
    Facts facts{data, settings, {}, {}, {}, {}, {}, runtime_->clock->monotonicNow(), {}};
    facts.parsed = std::move(checked.mime);
    trace.step("messageKey");
    MessageKey::Names names = MessageKey::names(data);
    facts.messageKey = std::move(names.key);
    facts.senderKey = std::move(names.sender);
    trace.step("override");
    facts.override = TranslationOverrides::resolve(facts.messageKey, facts.senderKey,
                                                   *runtime_->emails, *runtime_->senders);
    trace.step("cacheKey");
    facts.signature = TranslationCache::settingsSignature(settings, facts.override);
    facts.cacheKey = TranslationCache::cacheKey(facts.messageKey, data);
    trace.step("cacheLookup");
    if (auto entry = runtime_->cache->lookup(facts.cacheKey, facts.signature, data.size())) {
        if (entry->bytes) facts.parsed.reset();  // the answer is other bytes than the parsed ones
        return cacheHit(facts, *entry);
    }
    if (auto source = runtime_->background->runningSource(facts.cacheKey, facts.signature))
        return translating(facts, *source);

    trace.step("process");
    MimeBridge::Options options;
    options.detectLanguage = TranslationPolicy::shouldDetectLanguage(facts.override, settings);
    options.override = facts.override;
    options.settings = settings;
    options.timeout = MimeBridge::defaultTimeout;
    options.checked = facts.parsed;
    options.services = runtime_->pipelineServices;
    MimeProcessingResult result = MimeBridge::process(data, options);
    // The pipeline records a splice for every write; a document written into (a write-back that
    // then failed to serialize, say) is parsed again should a banner need it.
    const auto& debugInfo = result.debugInfo();
    if (result.translationApplied() || !debugInfo || debugInfo->debugInfo.spliceCount != 0)
        facts.parsed.reset();
    if (result.translationTimedOut() && result.translationPlan &&
        result.translationPlan->isTranslate()) {
        const std::string source = result.translationPlan->source();
        runtime_->background->start(data, facts.cacheKey, facts.signature, source, facts.override,
                                    settings);
        return translating(facts, source);
    }
    return freshResult(facts, result);
}

TranslatingSecurityHandler::Presented TranslatingSecurityHandler::present(
    const Facts& facts, const std::optional<PlanReason>& plan, bool translated,
    const std::optional<std::string>& language, std::string_view output,
    const std::optional<std::string>& missingLanguage) const {
    const bool hasOverride = facts.override.has_value();
    const bool useInEmail = runtime_->useInEmailBanner && runtime_->useInEmailBanner();
    BannerPolicy::Input input;
    input.plan = plan;
    input.translated = translated;
    input.language = language;
    input.missingLanguage = missingLanguage;
    input.hasOverride = hasOverride;
    input.settings = facts.settings;
    input.hint =
        BannerHints::shouldShowOptionsHint(plan, translated, facts.messageKey, *runtime_->defaults)
            ? BannerHint::options
            : BannerHint::none;
    input.optionsButtonVisible = !useInEmail;
    Presented presented{output, std::nullopt, std::nullopt};
    auto sentence = BannerPolicy::bannerText(input);
    if (!sentence) return presented;
    if (useInEmail) {
        std::shared_ptr<LosslessMime> parsed = output == facts.input ? facts.parsed : nullptr;
        if (auto placed = InEmailBanner::apply(*sentence, output, std::move(parsed))) {
            presented.withBanner = std::move(*placed);
        } else {
            presented.banner = mailkit::DecodedMessageBanner{*sentence, "", true};
        }
    } else {
        presented.banner = mailkit::DecodedMessageBanner{
            *sentence, BannerPolicy::buttonTitle(plan, hasOverride), false};
    }
    return presented;
}

std::optional<mailkit::DecodedMessage> TranslatingSecurityHandler::answer(
    const std::string& input, Presented presented, const std::optional<PlanReason>& plan,
    std::optional<std::string> context) const {
    if (presented.output() == input && !presented.banner && !BannerPolicy::isNeverLanguage(plan))
        return std::nullopt;
    std::optional<mailkit::Data> contextData;
    if (context) contextData = toData(*context);
    return mailkit::DecodedMessage(toData(presented.output()),
                                   mailkit::MessageSecurityInformation::empty(),
                                   std::move(contextData), std::move(presented.banner));
}

std::optional<mailkit::DecodedMessage> TranslatingSecurityHandler::cacheHit(
    const Facts& facts, const TranslationCacheEntry& entry) {
    runtime_->trace->step("cacheHitPresent");
    const int64_t ms = elapsedMs(facts.start);
    logger_.notice(
        "Decode cache hit key=%{public}s plan=%{public}s translated=%{bool,public}d "
        "bytes=%{public}ld ms=%{public}ld",
        {facts.messageKey.substr(0, 12), entry.plan, entry.translated,
         static_cast<long>(facts.input.size()), static_cast<long>(ms)});
    if (entry.translated) {
        auto runtime = runtime_;
        runtime_->sharedState->async([runtime, language = entry.language,
                                      data = sampleWindow(facts.input), key = facts.messageKey] {
            ExtensionStatus::recordTranslation(language, data, key, runtime->clock->now(),
                                               *runtime->defaults);
        });
    }
    DecodedMessageContext::Summary summary;
    summary.key = facts.messageKey;
    summary.cacheKey = facts.cacheKey;
    summary.plan = entry.plan;
    summary.lowConfidence = entry.lowConfidence;
    summary.translated = entry.translated;
    summary.cached = true;
    summary.elapsedMs = ms;
    summary.language = entry.language;
    summary.score = entry.score;
    summary.sender = facts.senderKey;
    // A stored reason this build does not know is shown as an unknown plan, never guessed at.
    const std::optional<PlanReason> plan = PlanReason::parse(entry.plan);
    Presented presented =
        present(facts, plan, entry.translated, entry.language,
                entry.bytes ? std::string_view(*entry.bytes) : std::string_view(facts.input));
    if (presented.output() == facts.input && !presented.banner &&
        !BannerPolicy::isNeverLanguage(plan))
        return std::nullopt;
    auto context = DecodedMessageContext::replacingSummary(entry.debugContext, summary.toJSON());
    return answer(facts.input, std::move(presented), plan, std::move(context));
}

std::optional<mailkit::DecodedMessage> TranslatingSecurityHandler::freshResult(
    const Facts& facts, const MimeProcessingResult& result) {
    runtime_->trace->step("present");
    const std::string& output = result.transport().reserialized;
    const bool changed = output != facts.input;
    const PlanReason plan = result.translationPlan
                                ? result.translationPlan->reason()
                                : PlanReason{PlanReason::Kind::translationOff, std::nullopt};
    const std::string planText = plan.text();
    const int64_t ms = elapsedMs(facts.start);
    std::string steps;
    for (const auto& [name, value] : result.timings) {  // a map: already in name order
        if (!steps.empty()) steps += ",";
        steps += name + ":" + std::to_string(value);
    }
    logger_.notice(
        "Decode processed key=%{public}s plan=%{public}s translated=%{bool,public}d "
        "failed=%{bool,public}d changed=%{bool,public}d bytes=%{public}ld ms=%{public}ld "
        "steps=%{public}s",
        {facts.messageKey.substr(0, 12), planText, result.translationApplied(),
         result.translationFailed(), changed, static_cast<long>(facts.input.size()),
         static_cast<long>(ms), steps});
    const auto& decision = result.languageDecision;
    std::optional<std::string> language = decision ? decision->code() : std::nullopt;
    if (result.translationApplied()) {
        auto runtime = runtime_;
        runtime_->sharedState->async(
            [runtime, language, data = sampleWindow(facts.input), key = facts.messageKey] {
                ExtensionStatus::recordTranslation(language, data, key, runtime->clock->now(),
                                                   *runtime->defaults);
            });
    } else if (result.translationFailed()) {
        UsageCounters::record(UsageCounters::Key::failed, runtime_->clock->now());
    }
    DecodedMessageContext::Summary summary;
    summary.key = facts.messageKey;
    summary.cacheKey = facts.cacheKey;
    summary.plan = planText;
    summary.lowConfidence = decision ? decision->isLowConfidence : false;
    summary.translated = result.translationApplied();
    summary.cached = false;
    summary.elapsedMs = ms;
    summary.language = language;
    if (decision) summary.score = decision->score;
    summary.sender = facts.senderKey;
    summary.missingLanguage = result.missingLanguage();
    Presented presented = present(facts, plan, result.translationApplied(), language, output,
                                  result.missingLanguage());
    auto context = DecodedMessageContext::contextJSON(result, summary.toJSON());
    runtime_->trace->step("cacheStore");
    // A translation made without a refinement that ran out of time is shown but not kept: the
    // message is translated again when it is next shown.
    if (!result.translationFailed() && !result.translationProvisional()) {
        TranslationCacheEntry entry;
        entry.plan = planText;
        entry.language = language;
        if (decision) entry.score = decision->score;
        entry.lowConfidence = decision ? decision->isLowConfidence : false;
        entry.translated = result.translationApplied();
        if (changed) entry.bytes = output;
        entry.debugContext = context;
        runtime_->cache->store(entry, facts.cacheKey, facts.signature, true);
    }
    return answer(facts.input, std::move(presented), plan, std::move(context));
}

std::optional<mailkit::DecodedMessage> TranslatingSecurityHandler::translatingMessage(
    const std::string& data, const std::string& source, const std::string& messageKey,
    const std::string& cacheKey, const std::optional<TranslationOverride>& override,
    const TranslationSettings& settings, MonotonicTime start) {
    Facts facts{data, settings, messageKey, MessageKey::sender(data), override, cacheKey,
                {},   start,    nullptr};
    return translating(facts, source);
}

std::optional<mailkit::DecodedMessage> TranslatingSecurityHandler::translating(
    const Facts& facts, const std::string& source) {
    const PlanReason plan{PlanReason::Kind::translating, source};
    const int64_t ms = elapsedMs(facts.start);
    logger_.notice("Decode translating in background source=%{public}s ms=%{public}ld",
                   {source, static_cast<long>(ms)});
    DecodedMessageContext::Summary summary;
    summary.key = facts.messageKey;
    summary.cacheKey = facts.cacheKey;
    summary.plan = plan.text();
    summary.lowConfidence = false;
    summary.translated = false;
    summary.cached = false;
    summary.elapsedMs = ms;
    summary.language = source;
    summary.sender = facts.senderKey;
    Presented presented = present(facts, plan, false, source, facts.input);
    std::optional<mailkit::Data> context;
    try {
        context = toData(nlohmann::json{{"message", summary.toJSON()}}.dump());
    } catch (const std::exception&) {
    }
    return mailkit::DecodedMessage(toData(presented.output()),
                                   mailkit::MessageSecurityInformation::empty(), std::move(context),
                                   std::move(presented.banner));
}

}  // namespace tolvane
