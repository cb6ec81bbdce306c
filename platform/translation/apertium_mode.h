#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// One process of a pipeline: its argument vector, argv[0] being the program.
struct ApertiumStage {
    std::vector<std::string> argv;

    bool operator==(const ApertiumStage&) const = default;
};

// An Apertium `.mode` file is a one-line shell pipeline. We never hand it to a shell: it is split
// into argument vectors here, and anything that a plain split cannot represent exactly makes the
// whole file unusable.
namespace ApertiumMode {

// Accepts words of plain characters (letters, digits and - _ . / = : , + @ %), single-quoted
// text, double-quoted text without expansions or escapes, the placeholders $1 and $2 as whole
// words, and "|" between stages. $1 (the generator's option) becomes "-n": unknown words are left
// unmarked; $2 (an optional tagger option) is left out. Everything else (redirections, ";", "&",
// variables, command substitution, globs, escapes, a second line, an empty stage) is an error.
std::optional<std::vector<ApertiumStage>> parse(std::string_view text,
                                                std::string* error = nullptr);

// Turns the stages of a mode into the long-running null-flush pipeline the engine keeps: the
// deformatter and reformatter stages are dropped (the engine writes and reads the stream format
// itself), every stage gets "-z" unless it has it, and every program is resolved to an absolute
// path: a bare name only inside `programDirectories`, a path only when it is absolute, free of
// "." and ".." parts, and names an executable regular file.
std::optional<std::vector<ApertiumStage>> nullFlushPipeline(
    std::vector<ApertiumStage> stages, const std::vector<std::filesystem::path>& programDirectories,
    std::string* error = nullptr);

// Where bare program names are looked up: the system's own folders, never the caller's PATH.
const std::vector<std::filesystem::path>& systemProgramDirectories();

}  // namespace ApertiumMode
}  // namespace tolvane
