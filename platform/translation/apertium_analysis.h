#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/translation/word_analysis.h"

namespace tolvane {

// Reading the answer of a pair's analyser: the first stage of its mode, lt-proc over the
// source language's dictionary, run on its own in null-flush mode. Each word comes back as a
// lexical unit "^written/reading/reading$" between the blanks and format blocks, a reading being
// a lemma and its tags ("Mar<np><ant><f><sg>", "saludo<n><m><pl>"), "*written" when the
// dictionary does not know the word, and parts joined by "+" where one written word holds
// several ("dámelo").
namespace ApertiumAnalysis {

// The words of one answer (the bytes before its NUL), in order. None when the answer does not
// start with the chunk's sequence block or a lexical unit never ends: a pipeline out of step.
std::optional<TextAnalysis> decode(std::string_view answer, uint64_t sequence);

// The word class a reading's first tag gives ("np", "n", "adv", "ij", "vblex", ...).
WordReading::WordClass wordClass(std::string_view tag);

}  // namespace ApertiumAnalysis
}  // namespace tolvane
