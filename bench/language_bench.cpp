// Language identification on samples of 200, 2,000 and 8,000 characters: the detector's
// candidates (clean, cap, queue hop, prediction, labels) beside a bare fastText prediction of the
// same one-line text, and the cleaning alone. The detector should cost the bare prediction plus
// the cleaning, and nothing more that can be measured.
#include <benchmark/benchmark.h>
#include <fasttext/fasttext.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "build_config.h"
#include "extension/language/detection/fast_text_language_detector.h"
#include "platform/foundation/dispatch.h"

namespace {

const char* kParagraph =
    "Hola Marta,\n\ngracias por tu mensaje del martes. Te confirmo que podemos vernos el jueves "
    "a las diez para revisar el presupuesto del próximo trimestre.\n\tSi necesitas algún "
    "documento más, dímelo y te lo envío antes de la reunión.  Un saludo cordial,\r\nCarlos\n\n";

// The paragraph repeated up to `characters` code points (each one character here).
std::string sample(size_t characters) {
    std::string text;
    size_t count = 0;
    const std::string paragraph = kParagraph;
    for (size_t i = 0; count < characters; i = (i + 1) % paragraph.size()) {
        const unsigned char byte = static_cast<unsigned char>(paragraph[i]);
        if ((byte & 0xC0) != 0x80) {
            if (count == characters) break;
            ++count;
        }
        text.push_back(paragraph[i]);
        // Keep multi-byte characters whole.
        while (i + 1 < paragraph.size() &&
               (static_cast<unsigned char>(paragraph[i + 1]) & 0xC0) == 0x80) {
            text.push_back(paragraph[++i]);
        }
    }
    return text;
}

std::string modelPath() {
    return std::string(TOLVANE_EXTENSION_BUNDLE_DIR) + "/Resources/lid.176.ftz";
}

void BM_DetectorCandidates(benchmark::State& state) {
    setenv("TOLVANE_FASTTEXT_MODEL", modelPath().c_str(), 1);
    static tolvane::FastTextLanguageDetector& detector =
        tolvane::FastTextLanguageDetector::shared();
    const std::string text = sample(static_cast<size_t>(state.range(0)));
    if (detector.candidates(text).empty()) {
        state.SkipWithError("no model");
        return;
    }
    for (auto _ : state) {
        auto candidates = detector.candidates(text);
        benchmark::DoNotOptimize(candidates);
    }
}

void BM_PlainFastText(benchmark::State& state) {
    static fasttext::FastText* model = [] {
        auto* loaded = new fasttext::FastText();
        loaded->loadModel(modelPath());
        return loaded;
    }();
    // The same one-line text the detector hands to the model.
    const std::string text =
        tolvane::FastTextLanguageDetector::cleanSample(sample(static_cast<size_t>(state.range(0))));
    std::vector<std::pair<fasttext::real, std::string>> predictions;
    for (auto _ : state) {
        std::istringstream stream(text);
        model->predictLine(stream, predictions, 5, 0.0f);
        benchmark::DoNotOptimize(predictions);
    }
}

void BM_CleanSample(benchmark::State& state) {
    const std::string text = sample(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto cleaned = tolvane::FastTextLanguageDetector::cleanSample(text);
        benchmark::DoNotOptimize(cleaned);
    }
}

// One empty synchronous round trip through a foundation serial queue, which hands the work to
// its own thread: what the detector would pay per call if it used one.
void BM_SerialQueueSync(benchmark::State& state) {
    auto queue =
        tolvane::DispatchQueue::makeSerial("bench.language.queue", tolvane::QoS::unspecified);
    for (auto _ : state) {
        int value = 0;
        queue->sync([&] { value = 1; });
        benchmark::DoNotOptimize(value);
    }
}

BENCHMARK(BM_SerialQueueSync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectorCandidates)->Arg(200)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFastText)->Arg(200)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CleanSample)->Arg(200)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
