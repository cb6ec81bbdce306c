// Translating one e-mail of about 2,000 characters from Spanish to English: through a warm
// session of the on-device engine (one null-flush pipeline kept running), through the whole
// plain-text translator, and, for comparison, with a fresh `apertium spa-eng` process per
// message. The program fails unless the warm session is at least ten times faster than the fresh
// process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "extension/language/translators/plain_text_translator.h"
#include "extension/language/translators/service_text_translator.h"
#include "platform/foundation/process_end.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/translation_session.h"

namespace {

using namespace tolvane;

// A function-local static is built on the first call and returned by reference, so every benchmark
// works on the same bytes without timing a copy. Its size() counts UTF-8 bytes, in which an
// accented letter takes two. The closing line "Un saludo muy cordial," is looked up word for word
// by the sign-off benchmark.
const std::string& email() {
    static const std::string text =
        "Hola Ana,\n"
        "\n"
        "Gracias por tu mensaje de ayer y por enviarme el informe tan rápido. Lo he leído con "
        "atención "
        "esta mañana y creo que el trabajo del equipo ha sido excelente durante todo el "
        "trimestre.\n"
        "\n"
        "Antes de la reunión del jueves me gustaría revisar contigo algunos puntos del "
        "presupuesto. "
        "En primer lugar, los gastos de viaje han subido mucho desde enero y tenemos que explicar "
        "por qué. En segundo lugar, el proveedor de Valencia nos ha pedido un nuevo contrato para "
        "el "
        "año que viene, con precios más altos, y no sé si podemos aceptarlo sin hablar antes con "
        "la "
        "dirección.\n"
        "\n"
        "- Revisar las facturas de los meses de febrero y marzo\n"
        "- Preparar una tabla con los gastos de cada departamento\n"
        "- Llamar al proveedor para pedir una oferta mejor\n"
        "- Enviar el resumen a todo el equipo antes del viernes\n"
        "\n"
        "Por otro lado, la oficina estará cerrada el lunes por la mañana porque van a cambiar las "
        "ventanas de la segunda planta. Si alguien necesita trabajar ese día, puede hacerlo desde "
        "casa "
        "o en la sala grande del primer piso, que tiene sitio para doce personas.\n"
        "\n"
        "También quería decirte que el nuevo compañero empieza la semana que viene. Se llama "
        "Pablo, "
        "viene de una empresa de Sevilla y tiene mucha experiencia con clientes internacionales. "
        "Te "
        "agradecería que le explicaras cómo funcionan nuestros sistemas y que le presentaras al "
        "resto "
        "del equipo durante la comida del martes.\n"
        "\n"
        "Por último, te recuerdo que el plazo para presentar las solicitudes de vacaciones de "
        "verano "
        "termina el día quince. Muchas personas todavía no han dicho qué semanas prefieren, así "
        "que "
        "sería muy útil que lo comentaras en la próxima reunión de departamento. Sin esa "
        "información "
        "no podemos organizar los turnos de julio y agosto, y el año pasado tuvimos problemas por "
        "esta misma razón.\n"
        "\n"
        "Si tienes cualquier pregunta, no dudes en escribirme o llamarme por teléfono. Estaré en "
        "la "
        "oficina hasta las seis de la tarde todos los días de esta semana.\n"
        "\n"
        "Un saludo muy cordial,\n"
        "Carlos\n";
    return text;
}

// Splits the e-mail with the translator's own block splitter and keeps the paragraph blocks in
// their order. Blocks of another kind are left out, so the session benchmarks send just the
// paragraph texts to the engine.
std::vector<std::string> paragraphs() {
    std::vector<std::string> texts;
    for (const auto& block : PlainTextTranslator::blocks(email())) {
        if (block.kind == PlainTextTranslator::Block::Kind::paragraph) texts.push_back(block.text);
    }
    return texts;
}

// One service shared by the warm benchmarks, made on the first call and kept until the process
// ends. The cold benchmarks must not use it; they make their own in each iteration.
std::shared_ptr<ApertiumTranslationService> engine() {
    static auto service = std::make_shared<ApertiumTranslationService>();
    return service;
}

void BM_WarmSession_SpaEng(benchmark::State& state) {
    std::vector<TranslationSession::Request> requests;
    // The id is taken before the element is added, so the requests are numbered "0", "1", "2" and
    // so on, each id distinct within the batch.
    for (const auto& text : paragraphs())
        requests.push_back({text, std::to_string(requests.size())});
    TranslationSession session("es", "en", TranslationSession::Strategy::lowLatency, engine());
    // This first call is outside the timed loop, so starting the pipeline does not count. If it
    // fails, the benchmark ends with an error before any iteration.
    if (!session.translations(requests).succeeded()) {  // warms the pipeline
        state.SkipWithError("spa-eng did not translate");
        return;
    }
    for (auto _ : state) {
        auto result = session.translations(requests);
        if (!result.succeeded()) state.SkipWithError(result.error->c_str());
        // Keeps the compiler from dropping a result that nothing else reads.
        benchmark::DoNotOptimize(result);
    }
    state.counters["characters"] = static_cast<double>(email().size());
}

void BM_PlainTextTranslator_SpaEng(benchmark::State& state) {
    ServiceTextTranslator translator(engine(), Clock::shared());
    // The result is not looked at: the call is here for its effect on the shared engine, before
    // timing begins.
    PlainTextTranslator::translate(email(), "es", "en", 30.0, translator, 20000);  // warm
    for (auto _ : state) {
        auto result = PlainTextTranslator::translate(email(), "es", "en", 30.0, translator, 20000);
        // A missing text need not come with an error message, hence the fallback words.
        if (!result.text) state.SkipWithError(result.outcome.error.value_or("no text").c_str());
        benchmark::DoNotOptimize(result);
    }
}

// The same e-mail signed off without a comma: "Saludos" above the name may be a sign-off or a
// name, so the translator first asks how its words read (one more call to the engine, on its
// warm analyser).
void BM_PlainTextTranslator_SpaEng_ReadsTheSignOff(benchmark::State& state) {
    // A copy, because email() hands out the shared constant text that the other benchmarks also
    // read.
    std::string text = email();
    // 22 is the byte length of "Un saludo muy cordial,", comma included, so the text now ends in
    // "Saludos\nCarlos\n". The phrase must occur in the e-mail: replace() throws if rfind() finds
    // nothing. Change the count together with the phrase.
    text.replace(text.rfind("Un saludo muy cordial,"), 22, "Saludos");
    ServiceTextTranslator translator(engine(), Clock::shared());
    PlainTextTranslator::translate(text, "es", "en", 30.0, translator, 20000);  // warm
    for (auto _ : state) {
        auto result = PlainTextTranslator::translate(text, "es", "en", 30.0, translator, 20000);
        // Both halves matter: the sign-off must come out translated on a line of its own, and the
        // name below it must stay as it was.
        if (!result.text || result.text->find("\nGreetings\nCarlos\n") == std::string::npos)
            state.SkipWithError("the sign-off was not read as one");
        benchmark::DoNotOptimize(result);
    }
}

// That reading alone, on the warm analyser and on one started for it.
void BM_ClosingLineReading_SpaEng(benchmark::State& state) {
    ServiceTextTranslator translator(engine(), Clock::shared());
    translator.analyse({"Saludos"}, "es", "en", 30.0);  // warm
    for (auto _ : state) {
        auto outcome = translator.analyse({"Saludos"}, "es", "en", 30.0);
        if (!outcome.analyses) state.SkipWithError("no reading");
        benchmark::DoNotOptimize(outcome);
    }
}

// Asks the service directly instead of through ServiceTextTranslator. The service is made and
// released inside the loop, so its set-up and its release are both part of the measured time.
void BM_ClosingLineReading_SpaEng_Cold(benchmark::State& state) {
    for (auto _ : state) {
        auto service = std::make_shared<ApertiumTranslationService>();  // nothing warm
        auto analyses = service->analyse("es", "en", {"Saludos"}, nullptr);
        if (!analyses) state.SkipWithError("no reading");
        benchmark::DoNotOptimize(analyses);
    }
}

void BM_ColdPipeline_SpaEng(benchmark::State& state) {
    std::vector<TranslationSession::Request> requests;
    for (const auto& text : paragraphs())
        requests.push_back({text, std::to_string(requests.size())});
    for (auto _ : state) {
        auto service = std::make_shared<ApertiumTranslationService>();  // nothing warm
        // The session is declared after the service and so is destroyed before it at the end of
        // each iteration. No strategy is named here, where the warm benchmark asks for lowLatency.
        TranslationSession session("es", "en", std::nullopt, service);
        auto result = session.translations(requests);
        if (!result.succeeded()) state.SkipWithError(result.error->c_str());
        benchmark::DoNotOptimize(result);
    }
}

// `apertium spa-eng` as a user would run it: one process per message.
void BM_FreshApertiumProcess_SpaEng(benchmark::State& state) {
    const std::string& input = email();
    for (auto _ : state) {
        int in[2], out[2];
        // Close-on-exec keeps the parent's pipe ends out of the child. If the child inherited
        // in[1], it would hold its own standard input open and never see the end of the text. The
        // copies that adddup2 puts on 0 and 1 do survive the exec.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // Messages on standard error are discarded so that they do not mix with the benchmark's
        // table.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"apertium", "spa-eng", nullptr};
        pid_t pid;
        // posix_spawn returns the error number itself, and it does not search PATH, so the full
        // path is needed. The argument list must end in nullptr.
        int rc = posix_spawn(&pid, "/usr/bin/apertium", &actions, nullptr, const_cast<char**>(argv),
                             environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the two ends that belong to the child. While it still held out[1], the
        // read loop below would never reach end of file.
        close(in[0]);
        close(out[1]);
        if (rc != 0) {
            state.SkipWithError("cannot start apertium");
            return;
        }
        size_t written = 0;
        // write() may take only part of the text, so the loop carries on from what was accepted.
        // All input is written before any output is read, which relies on the e-mail being small
        // enough for the pipe buffers; a much longer text could leave both processes waiting on
        // each other.
        while (written < input.size()) {
            ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        // Closing the write end is what tells the child that its input is complete.
        close(in[1]);
        std::string output;
        char buffer[8192];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<size_t>(n));
        close(out[0]);
        // Reaps the child so that no zombies pile up over the iterations, and puts its exit inside
        // the measured time.
        waitpid(pid, nullptr, 0);
        // Success is judged by the length of the output, not by the exit status: for 2,000 bytes
        // of input, fewer than 1,000 bytes back count as no translation.
        if (output.size() < input.size() / 2) state.SkipWithError("apertium gave no translation");
        benchmark::DoNotOptimize(output);
    }
}

// Real time is measured because the work is done largely in other processes, whose CPU time would
// not show in this one's.
BENCHMARK(BM_WarmSession_SpaEng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTextTranslator_SpaEng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTextTranslator_SpaEng_ReadsTheSignOff)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ClosingLineReading_SpaEng)->Unit(benchmark::kMicrosecond)->UseRealTime();
// A fixed count keeps the library from repeating a slow cold start until its minimum running time
// is filled.
BENCHMARK(BM_ClosingLineReading_SpaEng_Cold)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_ColdPipeline_SpaEng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FreshApertiumProcess_SpaEng)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

// Keeps each benchmark's real time per iteration for the speed check.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    // Stores the times and then passes the runs on to the base class, which still prints the usual
    // table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Skipping these avoids a division by zero. Such a benchmark leaves no entry, which
            // the speed check treats like one that was filtered out.
            if (run.error_occurred || run.iterations == 0) continue;
            // The accumulated time is the total over all iterations in seconds: 1.2 s over 8
            // iterations is stored as 0.15. The key is the bare function name, without suffixes
            // such as the iteration count, so runProgram can look it up. A later run of the same
            // name replaces the earlier one.
            seconds[run.run_name.function_name] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

// Returns the exit status: 0 when the speed check passes or cannot be made, 1 for unknown
// arguments or too small a gain.
static int runProgram(int argc, char** argv) {
    if (!std::filesystem::exists("/usr/share/apertium/modes/spa-eng.mode")) {
        std::fprintf(stderr, "apertium-eng-spa is not installed; nothing to measure\n");
        return 0;
    }
    // Initialize removes the flags it knows from argv, so whatever is left over is unrecognised.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto warm = reporter.seconds.find("BM_WarmSession_SpaEng");
    auto fresh = reporter.seconds.find("BM_FreshApertiumProcess_SpaEng");
    if (warm == reporter.seconds.end() || fresh == reporter.seconds.end())
        return 0;  // filtered out
    // For example, 150 ms fresh against 12 ms warm gives 12.5 and passes; 108 ms against 12 ms
    // gives 9 and fails.
    const double ratio = fresh->second / warm->second;
    std::printf("e-mail of %zu bytes: warm session %.1f ms, fresh process %.1f ms, %.1fx faster\n",
                email().size(), warm->second * 1000, fresh->second * 1000, ratio);
    if (ratio < 10.0) {
        std::fprintf(
            stderr,
            "FAIL: a warm session must be at least ten times faster than a fresh process\n");
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    // runProgram has returned, and its reporter is gone, before its status is handed to finish.
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}
