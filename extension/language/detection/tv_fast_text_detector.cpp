/*
 * Predicts the language of a text with a fastText model, turning a failed load into null and a
 * failed prediction into an empty result. The factory checks the model file, then loads it, and
 * gives out a detector only after both succeed. Both public predictions go through predict, which
 * refuses empty or malformed text, caps the number of labels and converts the library's pairs.
 */
#include "extension/language/detection/tv_fast_text_detector.h"

#include <fasttext/fasttext.h>

#include <algorithm>
#include <sstream>

#include "extension/language/detection/fast_text_model_file.h"

namespace tolvane {

namespace {

// Decodes one sequence at a time: the lead byte gives the length and the first bits, and each
// continuation byte adds six more. For E2 82 AC the scalar grows from 0x2 to 0x82 to 0x20AC, and i
// moves on by three. Empty text is valid.
bool isValidUTF8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t scalar;
        // The range begins at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms of ASCII;
        // the overlong test below therefore needs no two-byte case.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            scalar = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            scalar = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            scalar = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut short by the end of the text stops here, before the loop would read past
        // it.
        if (size - i < length) return false;
        for (size_t j = 1; j < length; ++j) {
            if ((bytes[i + j] & 0xC0) != 0x80) return false;
            scalar = (scalar << 6) | (bytes[i + j] & 0x3F);
        }
        // E0 80 80 decodes to 0, which needs fewer bytes, and ED A0 80 decodes to the surrogate
        // 0xD800; both are refused.
        const bool overlong = (length == 3 && scalar < 0x800) || (length == 4 && scalar < 0x10000);
        if (overlong || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

TVFastTextDetector::TVFastTextDetector(std::unique_ptr<fasttext::FastText> model)
    : model_(std::move(model)) {}

TVFastTextDetector::~TVFastTextDetector() = default;

std::unique_ptr<TVFastTextDetector> TVFastTextDetector::initWithModelPath(
    const std::string& modelPath) {
    if (modelPath.empty()) return nullptr;
    // The library would loop or read wild on a damaged file; only a sound one reaches it.
    if (FastTextModelFile::check(modelPath)) return nullptr;
    auto model = std::make_unique<fasttext::FastText>();
    try {
        model->loadModel(modelPath);
    } catch (...) {
        return nullptr;  // the half-built model goes with `model`
    }
    return std::unique_ptr<TVFastTextDetector>(new TVFastTextDetector(std::move(model)));
}

std::optional<TVFastTextPrediction> TVFastTextDetector::predictTopLanguageForText(
    const std::string& text) const {
    std::vector<TVFastTextPrediction> predictions = predict(text, 1);
    if (predictions.empty()) return std::nullopt;
    return predictions.front();
}

std::vector<TVFastTextPrediction> TVFastTextDetector::predictLanguagesForText(
    const std::string& text, long k) const {
    // fastText takes a k of -1 to mean all labels, so counts below 1 must not reach it.
    if (k <= 0) return {};
    return predict(text, k);
}

std::vector<TVFastTextPrediction> TVFastTextDetector::predict(const std::string& text,
                                                              long k) const {
    if (!model_ || text.empty() || !isValidUTF8(text)) return {};
    // The library reserves room for k + 1 labels in a 32-bit count; no model has more labels
    // than its dictionary, so asking for more changes nothing but that reservation.
    const long labels = std::max<long>(1, model_->getDictionary()->nlabels());
    std::istringstream stream(text);
    std::vector<std::pair<fasttext::real, std::string>> pairs;
    try {
        // labels is at least 1, so a positive k stays positive: with 176 labels, a k of 500
        // becomes 176. predictLine reads up to the first newline.
        model_->predictLine(stream, pairs, static_cast<int32_t>(std::min(k, labels)), 0.0f);
    } catch (...) {
        // A model that cannot classify (an unsupervised one) gives no label.
        return {};
    }
    std::vector<TVFastTextPrediction> predictions;
    predictions.reserve(pairs.size());
    // A label that is not valid UTF-8 becomes an empty string but keeps its place and probability,
    // so the result has as many items as the library gave.
    for (auto& [probability, label] : pairs) {
        predictions.emplace_back(isValidUTF8(label) ? std::move(label) : std::string(),
                                 static_cast<double>(probability));
    }
    return predictions;
}

}  // namespace tolvane
