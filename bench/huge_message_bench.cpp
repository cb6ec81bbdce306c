// Huge messages through the whole decode (gate, trace, pipeline, result cache), one case per
// process so that the peak resident size belongs to that case alone:
//   huge_message_bench html50mb   a Spanish HTML message of 50 MB
//   huge_message_bench tags1m     an HTML message of 1,000,000 tags
// Prints, on one line: the time until the mail client has its answer, until the decode's work has
// ended, the resident size before, at its peak (getrusage) and after the work, the bytes the result
// cache wrote, and the time of a second decode of the same message.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "extension/host/translating_security_handler.h"
#include "extension/results/background_pipeline.h"
#include "platform/foundation/process_end.h"
#include "platform/translation/apertium_translation_service.h"

namespace {

using namespace tolvane;
using Steady = std::chrono::steady_clock;

// Steady time, so a change of the system clock during a long decode cannot distort the result.
double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// The kernel's high-water mark for the process. It does not fall when memory is released, so a
// reading also covers building the message and everything else that ran before it.
double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The second field of statm is the resident size in pages, hence the page size factor: 25,600
// pages of 4,096 bytes give 100 MB.
double currentRssMb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::uintmax_t folderBytes(const std::filesystem::path& root) {
    std::uintmax_t total = 0;
    std::error_code error;
    // Errors land in `error` instead of being thrown, and the loop stops at a failed step with the
    // sum so far. A root that does not exist gives 0.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error)) total += it->file_size(error);
    }
    return total;
}

std::string htmlMessage(const std::string& body) {
    return "From: Boletin <boletin@example.es>\r\n"
           "To: lector@example.com\r\n"
           "Subject: Noticias de la semana\r\n"
           "Message-ID: <huge-bench@example.es>\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "Content-Transfer-Encoding: 8bit\r\n\r\n" +
           body;
}

std::string spanishHtml50MB() {
    // The literal is split after \xA1 and \xB1 because a hex escape takes in every hex digit that
    // follows: the "b" of "bado" and the "a" of "ana" would otherwise become part of it.
    const std::string paragraph =
        "<p>El s\xC3\xA1"
        "bado por la ma\xC3\xB1"
        "ana fuimos al mercado del barrio y compramos "
        "frutas frescas, pan reci\xC3\xA9n hecho y queso para toda la familia.</p>\r\n";
    std::string body = "<html><body>\r\n";
    // Reserving the full size up front avoids regrowth, whose copies would raise the peak resident
    // size. The loop stops 32 bytes short of 52,428,800, which leaves room for the 16 bytes of
    // closing tags; the headers come on top.
    body.reserve(50u << 20);
    while (body.size() + paragraph.size() < (50u << 20) - 32) body += paragraph;
    body += "</body></html>\r\n";
    return htmlMessage(body);
}

std::string millionTags() {
    std::string body = "<html><body><p>";
    body.reserve(8u << 20);
    // Each round adds an opening and a closing tag, so 500,000 rounds give 1,000,000 tags, plus
    // the six of the wrapper. At 11 bytes a round the body is about 5.5 MB, within the 8 MB
    // reserved.
    for (int i = 0; i < 500'000; ++i) body += "<b>s\xC3\xAD</b> ";
    body += "</p></body></html>\r\n";
    return htmlMessage(body);
}

// Spanish is the one source language listed for translation, and both generated bodies are written
// in it.
TranslationSettings spanishToEnglish() {
    TranslationSettings settings;
    settings.enabled = true;
    settings.baseLanguage = "en";
    settings.detectLanguages = {"en", "es", "fr", "de", "it", "pt"};
    settings.translateLanguages = {"es"};
    return settings;
}

struct Folder {
    Folder() {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tolvane-huge-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr) root = pattern;
    }
    ~Folder() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
};

// Waits until the decode with this trace id is no longer in flight.
void waitForWorkEnd(const DecodeTrace& trace, DecodeTrace::Id id) {
    while (trace.currentStep(id)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

static int runProgram(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "";
    if (which != "html50mb" && which != "tags1m") {
        std::fprintf(stderr, "usage: %s html50mb|tags1m\n", argv[0]);
        return 2;
    }
    // The engine behind the translation service, as the plug-in's entry chooses it.
    const auto service = std::make_shared<ApertiumTranslationService>();
    // Declared before the runtime and the handler, so on return it is destroyed after those two
    // locals have let go of the cache inside it.
    Folder folder;
    // The runtime gets plain pointers to these two locals, so they have to outlive its use of
    // them.
    TranslationOverrides emails{std::nullopt};
    TranslationOverrides senders{std::nullopt};
    auto runtime = std::make_shared<ExtensionRuntime>();
    runtime->clock = Clock::shared();
    runtime->sharedState = std::make_shared<SharedState>(
        runtime->clock, [] { return spanishToEnglish(); }, [](const std::string&, bool) {});
    runtime->trace = std::make_shared<DecodeTrace>(runtime->clock);
    runtime->gate = std::make_shared<DecodeGate>(runtime->clock, DecodeGate::Config{},
                                                 [](const std::string&) {});
    runtime->cache =
        std::make_shared<TranslationCache>(folder.root / "Translations", runtime->clock);
    runtime->defaults = UserDefaults::atPath(folder.root / "suite.json");
    runtime->pipelineServices.detector = &FastTextLanguageDetector::shared();
    runtime->pipelineServices.clock = runtime->clock;
    runtime->pipelineServices.defaults = runtime->defaults;
    runtime->pipelineServices.translationService = service;
    runtime->background = BackgroundTranslations::create(
        *runtime->cache, BackgroundPipeline::processWith(runtime->pipelineServices), [] {}, nullptr,
        runtime->clock);
    runtime->emails = &emails;
    runtime->senders = &senders;
    runtime->useInEmailBanner = [] { return false; };
    auto handler = std::make_shared<TranslatingSecurityHandler>(runtime);

    const std::string message = which == "html50mb" ? spanishHtml50MB() : millionTags();
    // The text and this copy both stay alive to the end, so the resident size "before" already
    // holds the message twice, about 100 MB for html50mb.
    const mailkit::Data data(message.begin(), message.end());
    const double rssBefore = currentRssMb();
    const std::uintmax_t cacheBefore = folderBytes(folder.root);

    // The answer and work times share this start, so work_ms includes answer_ms and is not the
    // time spent after it.
    auto start = Steady::now();
    const auto first = handler->decodedMessageForMessageData(data);
    const double answerMs = msSince(start);
    // The trace is new, and the waits count on its ids following the calls: 1 for the first
    // decode, 2 for the second.
    waitForWorkEnd(*runtime->trace, 1);
    const double workMs = msSince(start);
    const double rssAfter = currentRssMb();
    // Taken before the second decode, so only what the first one added to the folder counts.
    const std::uintmax_t cacheBytes = folderBytes(folder.root) - cacheBefore;

    // The same bytes go through the same handler and cache again, this time after the first
    // decode's work has ended.
    start = Steady::now();
    const auto second = handler->decodedMessageForMessageData(data);
    const double secondMs = msSince(start);
    waitForWorkEnd(*runtime->trace, 2);
    const double secondWorkMs = msSince(start);

    std::printf(
        "case=%s bytes=%zu answer_ms=%.0f answered=%s work_ms=%.0f rss_before_mb=%.0f "
        "peak_rss_mb=%.0f rss_after_mb=%.0f cache_written_bytes=%ju second_answer_ms=%.0f "
        "second_answered=%s second_work_ms=%.0f\n",
        which.c_str(), message.size(), answerMs, first ? "yes" : "no", workMs, rssBefore,
        peakRssMb(), rssAfter, cacheBytes, secondMs, second ? "yes" : "no", secondWorkMs);
    // The figures are printed without a limit to pass: a decode without an answer shows as "no" on
    // the line and the exit status is still 0.
    return 0;
}

int main(int argc, char** argv) {
    // runProgram returns before finish is called, so its locals are destroyed by then and the
    // temporary folder's removal has been tried.
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}
