// Translating one HTML part of about 20 KB (markup included): through a warm Apertium session,
// and the translator's own work alone (marking, tokenizing, grouping, restoring, reassembly)
// with an engine that answers at once.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "extension/language/translators/apple_text_translator.h"
#include "extension/language/translators/html_translator.h"
#include "platform/translation/apertium_translation_service.h"

namespace {

using namespace tolvane;

// The Spanish newsletter fixture with its body repeated until the part is about 20 KB.
std::string newsletterPart() {
    const std::filesystem::path path =
        std::filesystem::path(TOLVANE_SOURCE_DIR) /
        "extension/language/translators/tests/fixtures/html_newsletter_es.html";
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string html = content.str();
    const std::size_t start = html.find("<table");
    const std::size_t end = html.find("</table>") + 8;
    if (start == std::string::npos || end < start) return html;
    const std::string block = html.substr(start, end - start) + "\n";
    std::string body;
    while (html.size() + body.size() < 20 * 1024) body += block;
    return html.substr(0, start) + body + html.substr(end);
}

// Answers every text with itself, at once.
class EchoTranslator final : public TextTranslator {
  public:
    TranslationOutcome translate(const std::vector<std::string>& texts, const std::string&,
                                 const std::string&, double) override {
        return TranslationOutcome(texts, "installed", std::nullopt, false, 0);
    }
};

void BM_HtmlTranslateWarmApertium(benchmark::State& state) {
    static const auto service = std::make_shared<ApertiumTranslationService>();
    if (service->status("es", "en", std::nullopt) != LanguageAvailability::Status::installed) {
        state.SkipWithError("the spa-eng engine is not installed");
        return;
    }
    const std::string html = newsletterPart();
    const std::shared_ptr<Clock> clock = Clock::shared();
    AppleTextTranslator translator(service, clock);
    // Warm-up: starts the pipeline, which the service keeps for the calls that follow.
    HtmlTranslator::Result result =
        HtmlTranslator::translate(html, "es", "en", 60, translator, std::nullopt, *clock);
    if (!result.html) {
        state.SkipWithError(("translation failed: " + result.outcome.error.value_or("?")).c_str());
        return;
    }
    for (auto _ : state) {
        result = HtmlTranslator::translate(html, "es", "en", 60, translator, std::nullopt, *clock);
        benchmark::DoNotOptimize(result);
    }
    state.counters["bytes"] = static_cast<double>(html.size());
    state.counters["characters"] = result.characterCount;
    state.counters["texts"] = result.segmentCount;
    state.counters["fallbacks"] = result.markerFallbacks;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_HtmlTranslateWarmApertium)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HtmlTranslateWithoutEngine(benchmark::State& state) {
    const std::string html = newsletterPart();
    EchoTranslator translator;
    const std::shared_ptr<Clock> clock = Clock::shared();
    HtmlTranslator::Result result;
    for (auto _ : state) {
        result = HtmlTranslator::translate(html, "es", "en", 60, translator, std::nullopt, *clock);
        benchmark::DoNotOptimize(result);
    }
    state.counters["bytes"] = static_cast<double>(html.size());
    state.counters["texts"] = result.segmentCount;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_HtmlTranslateWithoutEngine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
