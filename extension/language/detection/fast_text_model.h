#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extension/language/detection/fast_text_prediction.h"

namespace fasttext {
class FastText;
}

namespace tolvane {

// A thin owner of one loaded fastText model. It knows nothing of samples, languages or settings;
// it is not thread-safe (its caller runs it on one serial queue).
class FastTextModel {
  public:
    // The model at `modelPath`, loaded, or none when the path is empty, the file
    // is not a model the library can load safely, or the library fails while loading it.
    static std::unique_ptr<FastTextModel> load(const std::string& modelPath);
    ~FastTextModel();

    FastTextModel(const FastTextModel&) = delete;
    FastTextModel& operator=(const FastTextModel&) = delete;

    // The best label of the text's first line, or none (empty text, text that is not UTF-8, no
    // label from the model).
    std::optional<FastTextPrediction> predictTopLanguageForText(const std::string& text) const;
    // At most `k` labels of the text's first line, best first; empty for k <= 0, an empty text or
    // a text that is not UTF-8.
    std::vector<FastTextPrediction> predictLanguagesForText(const std::string& text, long k) const;

  private:
    explicit FastTextModel(std::unique_ptr<fasttext::FastText> model);
    std::vector<FastTextPrediction> predict(const std::string& text, long k) const;

    std::unique_ptr<fasttext::FastText> model_;
};

}  // namespace tolvane
