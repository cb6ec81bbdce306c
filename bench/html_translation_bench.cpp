// Translating one HTML part of about 20 KB (markup included): through a warm Apertium session,
// and the translator's own work alone (marking, tokenizing, grouping, restoring, reassembly)
// with an engine that answers at once. Then a French newsletter of about 2 KB through its route
// (French -> Spanish -> English) beside a Spanish one of the same size through the direct pair,
// both warm: the program fails when the route costs more than 2.5 times the direct pair.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "extension/language/translators/html_translator.h"
#include "extension/language/translators/service_text_translator.h"
#include "platform/foundation/process_end.h"
#include "platform/translation/apertium_translation_service.h"

namespace {

using namespace tolvane;

std::string fixture(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(TOLVANE_SOURCE_DIR) /
                                       "extension/language/translators/tests/fixtures" / name;
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The Spanish newsletter fixture with its body repeated until the part is about 20 KB.
std::string newsletterPart() {
    const std::string html = fixture("html_newsletter_es.html");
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
    ServiceTextTranslator translator(service, clock);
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

// A French newsletter of about 2 KB into English through its route, beside a Spanish one of the
// same size through the direct pair, on warm sessions of one engine. The two take turns within
// every iteration, so both see the same load on a busy machine; the counters are each one's mean
// time and their ratio.
void BM_NewsletterRouteBesideDirectPair(benchmark::State& state) {
    static const auto service = std::make_shared<ApertiumTranslationService>();
    for (const char* source : {"es", "fr"}) {
        if (service->status(source, "en", std::nullopt) !=
            LanguageAvailability::Status::installed) {
            state.SkipWithError((std::string(source) + " to en is not installed").c_str());
            return;
        }
    }
    const std::string spanish = fixture("html_newsletter_es.html");
    const std::string french = fixture("html_newsletter_fr.html");
    const std::shared_ptr<Clock> clock = Clock::shared();
    ServiceTextTranslator translator(service, clock);
    auto translate = [&](const std::string& html, const char* source) {
        return HtmlTranslator::translate(html, source, "en", 60, translator, std::nullopt, *clock);
    };
    for (const auto& [html, source] : {std::pair{&spanish, "es"}, std::pair{&french, "fr"}}) {
        auto warm = translate(*html, source);  // starts the pipelines of every leg
        if (!warm.html || warm.markerFallbacks != 0) {
            state.SkipWithError(
                (std::string(source) + ": " + warm.outcome.error.value_or("?")).c_str());
            return;
        }
    }
    using Seconds = std::chrono::duration<double>;
    Seconds direct{}, route{};
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(translate(spanish, "es"));
        auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(translate(french, "fr"));
        auto end = std::chrono::steady_clock::now();
        direct += middle - start;
        route += end - middle;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["es_bytes"] = static_cast<double>(spanish.size());
    state.counters["fr_bytes"] = static_cast<double>(french.size());
    state.counters["es_direct_ms"] = direct.count() * 1000 / n;
    state.counters["fr_route_ms"] = route.count() * 1000 / n;
    state.counters["route_ratio"] = route.count() / direct.count();
}
BENCHMARK(BM_NewsletterRouteBesideDirectPair)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// Keeps the route's ratio for the check.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            auto ratio = run.counters.find("route_ratio");
            if (ratio != run.counters.end()) {
                routeRatio = ratio->second.value;
                directMs = run.counters.at("es_direct_ms").value;
                routeMs = run.counters.at("fr_route_ms").value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::optional<double> routeRatio;
    double directMs = 0, routeMs = 0;
};

}  // namespace

static int runProgram(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (!reporter.routeRatio) return 0;  // filtered out or skipped
    std::printf("2 KB newsletter into English: es direct %.1f ms, fr through es %.1f ms, %.2fx\n",
                reporter.directMs, reporter.routeMs, *reporter.routeRatio);
    if (*reporter.routeRatio > 2.5) {
        std::fprintf(stderr, "FAIL: a route must cost at most 2.5 times a direct pair\n");
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}
