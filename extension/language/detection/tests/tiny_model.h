#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tolvane::testing {

// A folder under /tmp removed when the object goes.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Small supervised fastText models trained once per test run (one thread, fixed seed, so every
// figure they give is repeatable).
//
// tinyModelPath(): words aa1..aa4 mean "__label__aa", bb1..bb4 "__label__bb", cc1 alone gives
// the bare prefix "__label__" and dd1 a label whose bytes are not UTF-8 ("__label__\xC3").
// prefixModelPath(): trained with the label prefix "lang:"; its labels are "lang:xx", "lang:yy".
const std::string& tinyModelPath();
const std::string& prefixModelPath();
// Word vectors (no labels): the library loads them but refuses to classify with them.
const std::string& unsupervisedModelPath();

// The path of the shipped model in the source tree (may be missing before setup).
std::string realModelPath();

// The model's own answer for one line, as fastText gives it: (probability, label) best first.
std::vector<std::pair<double, std::string>> directPredictions(const std::string& modelPath,
                                                              const std::string& line, int k);

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

}  // namespace tolvane::testing
