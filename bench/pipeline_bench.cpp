// The message pipeline on a typical Spanish HTML e-mail (a newsletter of about 3 KB with a plain
// alternative) through a warm Apertium session, split into the engine's time and the pipeline's
// own work; and result-cache hits for a 100 KB entry from memory and from disk.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "extension/language/translators/service_text_translator.h"
#include "extension/pipeline/message_key.h"
#include "extension/pipeline/mime_bridge.h"
#include "extension/results/translation_cache.h"
#include "platform/foundation/process_end.h"
#include "platform/translation/apertium_translation_service.h"

namespace {

using namespace tolvane;
using Clock = std::chrono::steady_clock;

std::string fixture(const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(TOLVANE_SOURCE_DIR) / "extension/pipeline/tests/fixtures" / name;
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

TranslationSettings spanishToEnglish() {
    TranslationSettings settings;
    settings.baseLanguage = "en";
    settings.detectLanguages = {"en", "es", "fr", "de", "it", "pt"};
    settings.translateLanguages = {"es"};
    return settings;
}

// Detection on with the process's classifier, no choice for the message, a minute for the
// translator.
MimeBridge::Options benchOptions(TextTranslator& translator) {
    MimeBridge::Options options;
    options.detectLanguage = true;
    options.settings = spanishToEnglish();
    options.timeout = 60;
    options.translator = &translator;
    options.services.detector = &FastTextLanguageDetector::shared();
    options.services.clock = tolvane::Clock::shared();
    return options;
}

// Passes every call to the real translator and adds up the time spent inside it.
class TimedTranslator final : public TextTranslator {
  public:
    explicit TimedTranslator(TextTranslator& inner) : inner_(inner) {}
    TranslationOutcome translate(const std::vector<std::string>& texts, const std::string& source,
                                 const std::string& target, double timeout) override {
        const auto start = Clock::now();
        TranslationOutcome outcome = inner_.translate(texts, source, target, timeout);
        engine += Clock::now() - start;
        return outcome;
    }
    TextAnalysisOutcome analyse(const std::vector<std::string>& texts, const std::string& source,
                                const std::string& target, double timeout) override {
        const auto start = Clock::now();
        TextAnalysisOutcome outcome = inner_.analyse(texts, source, target, timeout);
        engine += Clock::now() - start;
        return outcome;
    }
    Clock::duration engine{};

  private:
    TextTranslator& inner_;
};

void BM_PipelineSpanishHtmlWarmApertium(benchmark::State& state) {
    static const auto service = std::make_shared<ApertiumTranslationService>();
    if (service->status("es", "en", std::nullopt) != LanguageAvailability::Status::installed) {
        state.SkipWithError("the spa-eng engine is not installed");
        return;
    }
    const std::string message = fixture("newsletter_es.eml");
    ServiceTextTranslator apertium(service, tolvane::Clock::shared());
    TimedTranslator translator(apertium);
    // Warm-up: loads the model, starts the engine's pipeline.
    const MimeBridge::Options options = benchOptions(translator);
    if (!MimeBridge::process(message, options).translationApplied()) {
        state.SkipWithError("the warm-up run did not translate");
        return;
    }
    translator.engine = {};
    Clock::duration total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        MimeProcessingResult result = MimeBridge::process(message, options);
        total += Clock::now() - start;
        benchmark::DoNotOptimize(result);
    }
    const double runs = double(state.iterations());
    const double totalMs = std::chrono::duration<double, std::milli>(total).count() / runs;
    const double engineMs =
        std::chrono::duration<double, std::milli>(translator.engine).count() / runs;
    state.counters["total_ms"] = totalMs;
    state.counters["engine_ms"] = engineMs;
    state.counters["own_ms"] = totalMs - engineMs;
    state.counters["own_share"] = (totalMs - engineMs) / totalMs;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(message.size()));
}
BENCHMARK(BM_PipelineSpanishHtmlWarmApertium)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same run with an engine that answers at once: the pipeline's own work alone.
class EchoTranslator final : public TextTranslator {
  public:
    TranslationOutcome translate(const std::vector<std::string>& texts, const std::string&,
                                 const std::string&, double) override {
        std::vector<std::string> out;
        for (const std::string& text : texts) out.push_back(text + " ");
        return TranslationOutcome(out, "installed", std::nullopt, false, 0);
    }
};

void BM_PipelineSpanishHtmlInstantEngine(benchmark::State& state) {
    const std::string message = fixture("newsletter_es.eml");
    EchoTranslator translator;
    const MimeBridge::Options options = benchOptions(translator);
    for (auto _ : state) {
        MimeProcessingResult result = MimeBridge::process(message, options);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PipelineSpanishHtmlInstantEngine)->Unit(benchmark::kMicrosecond);

// The message key and the sender key of the same newsletter, as the decode takes them before it
// looks the message up: each by its own reading, and both from one.
void BM_MessageKeyAndSender(benchmark::State& state) {
    const std::string message = fixture("newsletter_es.eml");
    for (auto _ : state) {
        benchmark::DoNotOptimize(MessageKey::key(message));
        benchmark::DoNotOptimize(MessageKey::sender(message));
    }
}
BENCHMARK(BM_MessageKeyAndSender)->Unit(benchmark::kMicrosecond);

void BM_MessageKeyNames(benchmark::State& state) {
    const std::string message = fixture("newsletter_es.eml");
    for (auto _ : state) benchmark::DoNotOptimize(MessageKey::names(message));
}
BENCHMARK(BM_MessageKeyNames)->Unit(benchmark::kMicrosecond);

// A cache folder of its own for the run.
struct BenchFolder {
    BenchFolder() {
        char pattern[] = "/tmp/tolvane-cache-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr) root = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
};

TranslationCache::Entry entryOf100KB() {
    return TranslationCache::Entry{
        "translate:es",        "es", 0.97, false, true, std::string(100 * 1024, 'm'),
        std::string(2000, '{')};
}

const std::string kKey =
    "mid-0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
    "#0123456789abcdef0123456789abcdef";
const std::string kSignature = "v8|on|en|de,en,es,fr,it,pt|es||-|gen0";

void BM_CacheMemoryHit100KB(benchmark::State& state) {
    BenchFolder folder;
    TranslationCache cache(folder.root / "Translations", tolvane::Clock::shared());
    cache.store(entryOf100KB(), kKey, kSignature);
    for (auto _ : state) benchmark::DoNotOptimize(cache.lookup(kKey, kSignature));
}
BENCHMARK(BM_CacheMemoryHit100KB)->Unit(benchmark::kMicrosecond);

void BM_CacheDiskHit100KB(benchmark::State& state) {
    BenchFolder folder;
    TranslationCache cache(folder.root / "Translations", tolvane::Clock::shared());
    cache.store(entryOf100KB(), kKey, kSignature);
    for (auto _ : state) {
        cache.clearMemory();  // so every look-up reads, decodes and dates the file
        benchmark::DoNotOptimize(cache.lookup(kKey, kSignature));
    }
}
BENCHMARK(BM_CacheDiskHit100KB)->Unit(benchmark::kMicrosecond);

void BM_CacheStore100KB(benchmark::State& state) {
    BenchFolder folder;
    TranslationCache cache(folder.root / "Translations", tolvane::Clock::shared());
    const TranslationCache::Entry entry = entryOf100KB();
    for (auto _ : state) cache.store(entry, kKey, kSignature);
}
BENCHMARK(BM_CacheStore100KB)->Unit(benchmark::kMicrosecond);

}  // namespace

static int runProgram(int argc, char** argv) {
    // The engine behind the translation service, as the plug-in's entry chooses it.
    tolvane::TranslationService::setShared(std::make_shared<tolvane::ApertiumTranslationService>());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

int main(int argc, char** argv) {
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}
