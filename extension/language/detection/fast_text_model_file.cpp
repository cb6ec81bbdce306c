/*
 * Walks a model file front to back in the order the library reads it and stops at the first size,
 * flag or count that doesn't fit. The reader tracks its offset against the file's length, so a
 * declared size is compared with the bytes left before anything is skipped. Values from early
 * sections constrain later ones: the dimension fixes the columns of both matrices, while the word,
 * label, bucket and prune counts fix how many rows they need. A mismatch is thrown as a failure
 * from any depth, and the entry point turns it into the returned message.
 */
#include "extension/language/detection/fast_text_model_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>

namespace tolvane::FastTextModelFile {

namespace {

// The library's file constants (fasttext.cc and dictionary.h of fastText 0.9.2).
constexpr int32_t kMagic = 793712314;
constexpr int32_t kOldestVersion = 11;
constexpr int32_t kNewestVersion = 12;
constexpr int64_t kMaxVocabularySize = 30000000;
constexpr int64_t kCentroidsPerSubquantizer = 256;
// Also keeps centroid tables small: 65536 * 256 floats is 64 MiB at most.
constexpr int32_t kLargestDimension = 1 << 16;
constexpr int32_t kLossHs = 1, kLossOva = 4;
constexpr int32_t kModelCbow = 1, kModelSupervised = 3;

struct Failure {
    std::string message;
};

// Sequential reads that never go past the file's real end.
class Reader {
  public:
    // The stream must stand at its start, since offset_ counts from 0, and must outlive the
    // reader, which holds only a reference.
    explicit Reader(std::ifstream& in, uint64_t size) : in_(in), size_(size) {}

    template <typename T>
    T read(const char* what) {
        T value{};
        need(sizeof(T), what);
        in_.read(reinterpret_cast<char*>(&value), sizeof(T));
        if (!in_) throw Failure{std::string("cannot read ") + what};
        offset_ += sizeof(T);
        return value;
    }

    // Read as a byte first, because a bool holding anything but 0 or 1 is undefined behaviour.
    bool readFlag(const char* what) {
        const uint8_t byte = read<uint8_t>(what);
        if (byte > 1) throw Failure{std::string("bad flag for ") + what};
        return byte == 1;
    }

    // Skips `count` items of `itemSize` bytes.
    void skip(int64_t count, uint64_t itemSize, const char* what) {
        if (count < 0) throw Failure{std::string("negative size of ") + what};
        // A 64-bit product could wrap and pass the test below: 2^62 rows of 4 bytes is 2^64, which
        // would become 0.
        const unsigned __int128 bytes = static_cast<unsigned __int128>(count) * itemSize;
        if (bytes > size_ - offset_) throw Failure{std::string("truncated ") + what};
        // Seeking past the end of a file need not fail, so the length test has to come first.
        in_.seekg(static_cast<std::streamoff>(bytes), std::ios::cur);
        if (!in_) throw Failure{std::string("cannot read ") + what};
        offset_ += static_cast<uint64_t>(bytes);
    }

    // Skips a NUL-terminated string.
    void skipString(const char* what) {
        // Asking for one byte on each turn ends the loop at the end of the file when the NUL is
        // missing.
        for (;;) {
            need(1, what);
            const int c = in_.get();
            if (c == std::char_traits<char>::eof())
                throw Failure{std::string("cannot read ") + what};
            ++offset_;
            if (c == 0) return;
        }
    }

  private:
    void need(uint64_t bytes, const char* what) const {
        if (bytes > size_ - offset_) throw Failure{std::string("truncated ") + what};
    }

    std::ifstream& in_;
    uint64_t size_;
    // Never exceeds size_, because it grows only after a length test; the unsigned size_ - offset_
    // therefore can't wrap.
    uint64_t offset_ = 0;
};

struct Matrix {
    int64_t rows = 0;
    int64_t columns = 0;
};

// The subquantizers must cover the dimension exactly, with the last one taking the remainder:
// dimension 15 in steps of 2 needs 8 of them, 7 * 2 + 1. Each dimension then has 256 centroid
// floats.
void checkQuantizer(Reader& reader, int32_t expectedDimension, const char* what) {
    const auto dim = reader.read<int32_t>(what);
    const auto nsubq = reader.read<int32_t>(what);
    const auto dsub = reader.read<int32_t>(what);
    const auto lastdsub = reader.read<int32_t>(what);
    if (dim != expectedDimension || nsubq <= 0 || dsub <= 0 || lastdsub <= 0 ||
        static_cast<int64_t>(nsubq - 1) * dsub + lastdsub != dim) {
        throw Failure{std::string("inconsistent ") + what};
    }
    reader.skip(static_cast<int64_t>(dim) * kCentroidsPerSubquantizer, sizeof(float), what);
}

Matrix checkMatrix(Reader& reader, bool quantized, int32_t dimension, const char* what) {
    if (!quantized) {
        // Braces evaluate left to right, so rows are read before columns, as they lie in the file;
        // constructor-style parentheses would not promise that order.
        Matrix matrix{reader.read<int64_t>(what), reader.read<int64_t>(what)};
        if (matrix.rows < 0 || matrix.columns != dimension) {
            throw Failure{std::string("inconsistent ") + what};
        }
        reader.skip(matrix.rows, static_cast<uint64_t>(matrix.columns) * sizeof(float), what);
        return matrix;
    }
    const bool qnorm = reader.readFlag(what);
    Matrix matrix{reader.read<int64_t>(what), reader.read<int64_t>(what)};
    const auto codesize = reader.read<int32_t>(what);
    if (matrix.rows < 0 || matrix.columns != dimension || codesize < 0) {
        throw Failure{std::string("inconsistent ") + what};
    }
    reader.skip(codesize, 1, what);
    // The codes are read back per row and subquantizer, so their count must match exactly.
    const auto dim = reader.read<int32_t>(what);
    const auto nsubq = reader.read<int32_t>(what);
    const auto dsub = reader.read<int32_t>(what);
    const auto lastdsub = reader.read<int32_t>(what);
    // Each code is one byte, so 1000 rows with 8 subquantizers need a codesize of 8000.
    if (dim != dimension || nsubq <= 0 || dsub <= 0 || lastdsub <= 0 ||
        static_cast<int64_t>(nsubq - 1) * dsub + lastdsub != dim ||
        static_cast<int64_t>(codesize) != matrix.rows * nsubq) {
        throw Failure{std::string("inconsistent ") + what};
    }
    reader.skip(static_cast<int64_t>(dim) * kCentroidsPerSubquantizer, sizeof(float), what);
    if (qnorm) {
        // Normalized rows add one norm code per row and a quantizer of dimension 1, which the
        // layout rule limits to a single subquantizer.
        reader.skip(matrix.rows, 1, what);
        checkQuantizer(reader, 1, what);
    }
    return matrix;
}

void checkModel(std::ifstream& in, uint64_t size) {
    Reader reader(in, size);
    // The size test runs first, so a file too short for magic and version is reported as a foreign
    // file, not a truncated one.
    if (size < 8 || reader.read<int32_t>("header") != kMagic) {
        throw Failure{"not a fastText model"};
    }
    const auto version = reader.read<int32_t>("header");
    if (version < kOldestVersion || version > kNewestVersion) {
        throw Failure{"unsupported fastText model version " + std::to_string(version)};
    }

    // Arguments: dim ws epoch minCount neg wordNgrams loss model bucket minn maxn lrUpdateRate t.
    const auto dim = reader.read<int32_t>("arguments");
    reader.skip(4, sizeof(int32_t), "arguments");
    const auto wordNgrams = reader.read<int32_t>("arguments");
    const auto loss = reader.read<int32_t>("arguments");
    const auto model = reader.read<int32_t>("arguments");
    const auto bucket = reader.read<int32_t>("arguments");
    reader.skip(1, sizeof(int32_t), "arguments");
    const auto maxn = reader.read<int32_t>("arguments");
    reader.skip(1, sizeof(int32_t) + sizeof(double), "arguments");
    if (dim <= 0 || dim > kLargestDimension || loss < kLossHs || loss > kLossOva ||
        model < kModelCbow || model > kModelSupervised || bucket < 0) {
        throw Failure{"inconsistent arguments"};
    }
    // Subwords and word n-grams are hashed modulo the bucket count.
    if ((maxn > 0 || wordNgrams > 1) && bucket == 0) throw Failure{"inconsistent arguments"};

    const auto entries = reader.read<int32_t>("dictionary");
    const auto nwords = reader.read<int32_t>("dictionary");
    const auto nlabels = reader.read<int32_t>("dictionary");
    reader.read<int64_t>("dictionary");  // token count
    const auto pruneSize = reader.read<int64_t>("dictionary");
    if (entries < 0 || nwords < 0 || nlabels < 0 || entries >= kMaxVocabularySize ||
        static_cast<int64_t>(nwords) + nlabels != entries || pruneSize < -1 ||
        (model == kModelSupervised && nlabels == 0)) {
        throw Failure{"inconsistent dictionary"};
    }
    // An entry takes at least 10 bytes (NUL, count, type), so an inflated entry count runs into
    // the end of the file and fails there.
    for (int32_t i = 0; i < entries; ++i) {
        reader.skipString("dictionary");
        reader.read<int64_t>("dictionary");  // count
        const auto type = reader.read<int8_t>("dictionary");
        if (type != 0 && type != 1) throw Failure{"inconsistent dictionary"};
        // Words come first, then labels: labels are looked up past the words.
        if ((type == 0) != (i < nwords)) throw Failure{"inconsistent dictionary"};
    }
    // Starting at -1 makes an empty prune table ask for 0 hashed rows.
    int64_t largestPrunedRow = -1;
    for (int64_t i = 0; i < pruneSize; ++i) {
        reader.read<int32_t>("dictionary");
        const auto row = reader.read<int32_t>("dictionary");
        if (row < 0) throw Failure{"inconsistent dictionary"};
        largestPrunedRow = std::max<int64_t>(largestPrunedRow, row);
    }

    const bool quantizedInput = reader.readFlag("input matrix");
    const Matrix input = checkMatrix(reader, quantizedInput, dim, "input matrix");
    // A prune size of -1 means unpruned, so every bucket needs a row. Otherwise the highest target
    // row decides: 1000 words with pruned rows 0, 4 and 2 need at least 1005 input rows.
    const int64_t hashedRows = pruneSize >= 0 ? largestPrunedRow + 1 : bucket;
    if (input.rows < static_cast<int64_t>(nwords) + hashedRows) {
        throw Failure{"inconsistent input matrix"};
    }
    // The flag must stay the left operand: with a dense input, && would otherwise skip the read
    // and shift the output matrix by one byte.
    const bool quantizedOutput = reader.readFlag("output matrix") && quantizedInput;
    const Matrix output = checkMatrix(reader, quantizedOutput, dim, "output matrix");
    // A supervised model scores labels, so it has one output row per label; the other kinds have
    // one per word.
    const int64_t outputRows = model == kModelSupervised ? nlabels : nwords;
    if (output.rows != outputRows) throw Failure{"inconsistent output matrix"};
}

}  // namespace

std::optional<std::string> check(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return "not a regular file";
    const uint64_t size = std::filesystem::file_size(path, error);
    // Must precede any use of size, which holds a huge value when file_size fails.
    if (error) return "cannot read the file";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open the file";
    try {
        checkModel(in, size);
    } catch (const Failure& failure) {
        return failure.message;
    }
    return std::nullopt;
}

}  // namespace tolvane::FastTextModelFile
