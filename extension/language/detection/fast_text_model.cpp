#include "extension/language/detection/fast_text_model.h"

#include <fasttext/fasttext.h>

#include <algorithm>
#include <sstream>

#include "extension/language/detection/fast_text_model_file.h"
#include "platform/foundation/utf8.h"

namespace tolvane {

FastTextModel::FastTextModel(std::unique_ptr<fasttext::FastText> model)
    : model_(std::move(model)) {}

FastTextModel::~FastTextModel() = default;

std::unique_ptr<FastTextModel> FastTextModel::load(const std::string& modelPath) {
    if (modelPath.empty()) return nullptr;
    // The library would loop or read wild on a damaged file; only a sound one reaches it.
    if (FastTextModelFile::check(modelPath)) return nullptr;
    auto model = std::make_unique<fasttext::FastText>();
    try {
        model->loadModel(modelPath);
    } catch (...) {
        return nullptr;  // the half-built model goes with `model`
    }
    return std::unique_ptr<FastTextModel>(new FastTextModel(std::move(model)));
}

std::optional<FastTextPrediction> FastTextModel::predictTopLanguageForText(
    const std::string& text) const {
    std::vector<FastTextPrediction> predictions = predict(text, 1);
    if (predictions.empty()) return std::nullopt;
    return predictions.front();
}

std::vector<FastTextPrediction> FastTextModel::predictLanguagesForText(const std::string& text,
                                                                       long k) const {
    if (k <= 0) return {};
    return predict(text, k);
}

std::vector<FastTextPrediction> FastTextModel::predict(const std::string& text, long k) const {
    if (!model_ || text.empty() || !Utf8::isWellFormed(text)) return {};
    // The library reserves room for k + 1 labels in a 32-bit count; no model has more labels
    // than its dictionary, so asking for more changes nothing but that reservation.
    const long labels = std::max<long>(1, model_->getDictionary()->nlabels());
    std::istringstream stream(text);
    std::vector<std::pair<fasttext::real, std::string>> pairs;
    try {
        model_->predictLine(stream, pairs, static_cast<int32_t>(std::min(k, labels)), 0.0f);
    } catch (...) {
        // A model that cannot classify (an unsupervised one) gives no label.
        return {};
    }
    std::vector<FastTextPrediction> predictions;
    predictions.reserve(pairs.size());
    for (auto& [probability, label] : pairs) {
        predictions.emplace_back(Utf8::isWellFormed(label) ? std::move(label) : std::string(),
                                 static_cast<double>(probability));
    }
    return predictions;
}

}  // namespace tolvane
