/*
 * Trains small fastText models from made-up words and hands out their paths, next to helpers for
 * temporary folders, whole files and asking a model directly. Each of the three trained-model
 * functions builds its corpus once per process and passes it to trainModel, which names the file
 * by a hash of corpus, label prefix and model kind and trains only when that file is missing.
 * Training writes under a name of its own and renames at the end, so processes can share one
 * folder.
 */
#include "tiny_model.h"

#include <fasttext/fasttext.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tolvane::testing {

namespace {

// Folds the text into 64 bits, one byte at a time; the multiplication wraps around, which unsigned
// arithmetic defines. The cast keeps bytes above 0x7F, such as the \xC3 in the tiny corpus, from
// being sign-extended where char is signed. The result must stay the same between runs, because it
// names files that are kept.
uint64_t fnv1a(const std::string& text) {
    uint64_t hash = 1469598103934665603ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Where trained models are kept: the build folder when the test runs under CTest (each test is a
// process of its own, and training costs about a second), else a folder of this run.
std::filesystem::path modelFolder() {
    if (const char* build = std::getenv("TOLVANE_TEST_BINARY_DIR")) {
        const std::filesystem::path folder = std::filesystem::path(build) / "test-models";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // A folder that already exists is no error. If it cannot be made, the code falls through
        // to the temporary folder.
        if (!error) return folder;
    }
    static TemporaryFolder* folder = new TemporaryFolder();  // lives for the whole run
    return folder->path();
}

std::string trainModel(const std::string& name, const std::string& corpus,
                       const std::string& labelPrefix,
                       fasttext::model_name kind = fasttext::model_name::sup) {
    fasttext::Args args;
    args.model = kind;
    // Softmax fits a classifier that picks one label for a line; word vectors have no labels and
    // are trained with negative sampling.
    args.loss =
        kind == fasttext::model_name::sup ? fasttext::loss_name::softmax : fasttext::loss_name::ns;
    args.label = labelPrefix;
    args.dim = 8;
    args.epoch = 30;
    args.lr = 0.5;
    // Keeps words and labels seen even once, so nothing in these tiny corpora is dropped.
    args.minCount = 1;
    args.minCountLabel = 1;
    args.wordNgrams = 1;
    args.minn = 0;
    args.maxn = 0;
    // No hash buckets are needed, since single words and no character n-grams leave nothing to put
    // in them.
    args.bucket = 0;
    // Several threads would update the weights in an order that changes from run to run; one
    // thread and a fixed seed give the same model again.
    args.thread = 1;
    args.seed = 7;
    args.verbose = 0;

    // Training is repeatable, so a model trained from the same corpus and settings is reused.
    const std::filesystem::path folder = modelFolder();
    const std::string key =
        corpus + "|" + labelPrefix + "|" + std::to_string(static_cast<int>(kind));
    // Sixteen hexadecimal digits for 64 bits, padded with zeros, and the closing null.
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(fnv1a(key)));
    const std::filesystem::path output = folder / (name + "-" + digest + ".bin");
    if (std::filesystem::exists(output)) return output.string();

    // The process id keeps two processes training the same model from writing to each other's
    // files. Both temporary files lie in the output's folder, so the rename stays within one file
    // system.
    const std::string unique = name + "-" + digest + "." + std::to_string(getpid());
    const std::filesystem::path input = folder / (unique + ".txt");
    const std::filesystem::path partial = folder / (unique + ".bin");
    writeFile(input, corpus);
    args.input = input.string();
    fasttext::FastText model;
    model.train(args);
    model.saveModel(partial.string());
    std::filesystem::remove(input);
    std::filesystem::rename(partial, output);  // atomic: a parallel test sees all or nothing
    return output.string();
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    // mkdtemp overwrites the six X's in place, so this must be a writable array and not a pointer
    // to a literal.
    char pattern[] = "/tmp/tolvane-detection-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TemporaryFolder::~TemporaryFolder() {
    // The overload with an error code does not throw for a file system error, which a destructor
    // must not let out.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

const std::string& tinyModelPath() {
    // The lambda runs on the first call only, and the static string keeps the returned reference
    // valid for later callers.
    static const std::string path = [] {
        std::string corpus;
        for (int i = 0; i < 20; ++i) {
            corpus += "__label__aa aa1 aa2 aa3\n__label__aa aa2 aa4 aa1\n";
            corpus += "__label__bb bb1 bb2 bb3\n__label__bb bb4 bb2 bb1\n";
            corpus += "__label__ cc1 cc1\n";
            // The space after \xC3 ends the escape; a "d" right behind it would be read as another
            // hexadecimal digit.
            corpus += "__label__\xC3 dd1 dd1\n";
        }
        return trainModel("tiny", corpus, "__label__");
    }();
    return path;
}

const std::string& prefixModelPath() {
    static const std::string path = [] {
        std::string corpus;
        for (int i = 0; i < 20; ++i) corpus += "lang:xx xx1 xx2\nlang:yy yy1 yy2\n";
        // The prefix must match the corpus, or "lang:xx" would be learnt as an ordinary word and
        // not as a label.
        return trainModel("prefix", corpus, "lang:");
    }();
    return path;
}

const std::string& unsupervisedModelPath() {
    static const std::string path = [] {
        std::string corpus;
        for (int i = 0; i < 20; ++i) corpus += "aa1 aa2 aa3 bb1 bb2 bb3\n";
        return trainModel("vectors", corpus, "__label__", fasttext::model_name::cbow);
    }();
    return path;
}

std::string realModelPath() {
    return std::string(TOLVANE_SOURCE_DIR) + "/resources/lid.176.ftz";
}

std::vector<std::pair<double, std::string>> directPredictions(const std::string& modelPath,
                                                              const std::string& line, int k) {
    fasttext::FastText model;
    model.loadModel(modelPath);
    std::istringstream stream(line);
    std::vector<std::pair<fasttext::real, std::string>> raw;
    // With a threshold of zero only k limits how many labels come back.
    model.predictLine(stream, raw, k, 0.0f);
    std::vector<std::pair<double, std::string>> result;
    // Widening float to double is exact, so callers can compare these figures without a tolerance.
    for (auto& [probability, label] : raw) result.emplace_back(probability, label);
    return result;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace tolvane::testing
