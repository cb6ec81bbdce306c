// The recogniser of what a translation must keep as written (addresses, links, paths, markers):
// Spanish prose with the odd address beside texts of the same size built to make a scanner go
// back over what it has read — a path start at every "/" after a ",", a bracket count for every
// closing bracket at the end of a link. Every shape should cost about what prose costs.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/translation/verbatim_spans.h"

namespace {

using namespace tolvane;

// `unit` repeated until the text holds `size` bytes (the last copy may be cut).
std::string repeated(std::string_view unit, std::size_t size) {
    std::string text;
    text.reserve(size + unit.size());
    while (text.size() < size) text.append(unit);
    text.resize(size);
    return text;
}

// `head`, then `tail` repeated up to `size` bytes.
std::string headThen(std::string_view head, std::string_view tail, std::size_t size) {
    return std::string(head) + repeated(tail, size - head.size());
}

std::string prose(std::size_t size) {
    return repeated(
        "Hola Juan, quería saber si estás disponible mañana para una reunión con todo el equipo "
        "del proyecto. Escribe a juan.perez@casa.es o mira https://www.casa.es/puerta/grande.html "
        "(y el informe en /home/juan/informe.pdf, o en ~/notas.txt). ¿Vienes? Un saludo.\n",
        size);
}

std::string text(int shape, std::size_t size) {
    switch (shape) {
        case 0:
            return prose(size);
        // a path would start at every "/" after a ",": "//" is no path
        case 1:
            return repeated(",//", size);
        case 2:
            return repeated("(~//", size);
        case 3:
            return repeated(",C:\\\\", size);
        // a link or a path followed by closing brackets it does not open
        case 4:
            return headThen("http://x/a", ")", size);
        case 5:
            return headThen("/home/juan", ".]", size);
        // both at once: each start fails after a bracket-closed tail
        case 6:
            return repeated(",//", size / 2) + repeated(")", size - size / 2);
        // addresses that fall apart at the last label, over and over
        case 7:
            return repeated(",a.b@c.d1", size);
        default:
            return {};
    }
}

const char* const kShapeNames[] = {
    "prose",        "comma_slashes", "bracket_tilde_slashes", "comma_drives",
    "link_closers", "path_closers",  "slashes_then_closers",  "failing_addresses"};

void BM_VerbatimSpans(benchmark::State& state) {
    const auto shape = static_cast<int>(state.range(0));
    const auto size = static_cast<std::size_t>(state.range(1));
    const std::string input = text(shape, size);
    state.SetLabel(kShapeNames[shape]);
    std::size_t spans = 0;
    for (auto _ : state) {
        const auto found = VerbatimSpans::find(input);
        spans = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["spans"] = static_cast<double>(spans);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}

void shapesAndSizes(benchmark::internal::Benchmark* bench) {
    for (int shape = 0; shape < 8; ++shape) {
        for (const int64_t size : {16 << 10, 64 << 10, 256 << 10, 1 << 20}) {
            bench->Args({shape, size});
        }
    }
}

}  // namespace

BENCHMARK(BM_VerbatimSpans)
    ->Apply(shapesAndSizes)
    ->ArgNames({"shape", "bytes"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
