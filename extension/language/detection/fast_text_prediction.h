#pragma once

#include <string>

namespace tolvane {

// One label of the classifier with its probability, as the model returned it.
class FastTextPrediction {
  public:
    FastTextPrediction(std::string label, double score) : label_(std::move(label)), score_(score) {}

    // The raw label, "__label__" and a language code for the shipped model.
    const std::string& label() const { return label_; }
    double score() const { return score_; }

  private:
    std::string label_;
    double score_;
};

}  // namespace tolvane
