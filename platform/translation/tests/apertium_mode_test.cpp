/*
 * Checks how the text of an Apertium mode becomes a list of argument vectors, and how that list
 * becomes a pipeline that can be started. The parse tests compare whole argument lists for
 * accepted text and demand a message for refused text. The pipeline tests hand stages to a second
 * step, which needs real files on disk, so a fixture builds a temporary folder of stub programs
 * for each test. No stage is started here: only the resulting arguments are compared.
 */
#include "platform/translation/apertium_mode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tolvane {
namespace {

using Argv = std::vector<std::string>;

// A failed parse gives an empty list rather than a dereferenced empty optional, so callers can
// compare after a non-fatal check and still get a readable difference.
std::vector<Argv> argvs(const std::optional<std::vector<ApertiumStage>>& stages) {
    std::vector<Argv> out;
    if (stages) {
        for (const auto& stage : *stages) out.push_back(stage.argv);
    }
    return out;
}

// $2 leaves no argument behind, so -g is followed directly by the .prob path, while $1 becomes -n.
// The closing newline must not add a stage or an argument.
TEST(ApertiumModeTest, ParsesTheInstalledSpanishEnglishModeShape) {
    const std::string mode =
        "lt-proc '/usr/share/apertium/apertium-eng-spa/spa-eng.automorf.bin' | apertium-tagger -g "
        "$2 "
        "'/usr/share/apertium/apertium-eng-spa/spa-eng.prob' | apertium-pretransfer | lt-proc $1 "
        "'/usr/share/apertium/apertium-eng-spa/spa-eng.autogen.bin' | lt-proc -p "
        "'/usr/share/apertium/apertium-eng-spa/spa-eng.autopgen.bin'\n";
    std::string error;
    auto stages = ApertiumMode::parse(mode, &error);
    ASSERT_TRUE(stages) << error;
    EXPECT_EQ(argvs(stages),
              (std::vector<Argv>{
                  {"lt-proc", "/usr/share/apertium/apertium-eng-spa/spa-eng.automorf.bin"},
                  {"apertium-tagger", "-g", "/usr/share/apertium/apertium-eng-spa/spa-eng.prob"},
                  {"apertium-pretransfer"},
                  // $1 is the generator's mode: unknown words unmarked
                  {"lt-proc", "-n", "/usr/share/apertium/apertium-eng-spa/spa-eng.autogen.bin"},
                  {"lt-proc", "-p", "/usr/share/apertium/apertium-eng-spa/spa-eng.autopgen.bin"},
              }));
}

TEST(ApertiumModeTest, AcceptsQuotingThatSplitsExactly) {
    struct Case {
        std::string text;
        std::vector<Argv> expected;
    };
    // Touching pieces join into one word, so 'x''y'z gives xyz. An empty quoted pair stays as an
    // empty argument, unlike $2, which vanishes. A quoted | is text and does not split stages.
    // Line ends are accepted around the pipeline.
    const std::vector<Case> cases = {
        {"a b|c", {{"a", "b"}, {"c"}}},
        {"  a\t'b c'  |  d \"e f\"  ", {{"a", "b c"}, {"d", "e f"}}},
        {"a 'x''y'z", {{"a", "xyz"}}},
        {"a '' b", {{"a", "", "b"}}},
        {"a '|' b", {{"a", "|", "b"}}},
        {"a '$1;rm *' b", {{"a", "$1;rm *", "b"}}},  // single quotes are literal in the shell too
        {"cg-proc -w '/p/x.rlx.bin' | lsx-proc x=1,y:2+z@h%",
         {{"cg-proc", "-w", "/p/x.rlx.bin"}, {"lsx-proc", "x=1,y:2+z@h%"}}},
        {"a $2|b $1", {{"a"}, {"b", "-n"}}},
        {"a\r\n\n", {{"a"}}},
        // As apertium-br-fr, apertium-eo-fr, apertium-ind-zlm and others write theirs.
        {"\n          \n    lt-proc 'x.bin' | apertium-tagger -g $2 'y.prob'| lt-proc $1 'z' \n  "
         "\n\n",
         {{"lt-proc", "x.bin"}, {"apertium-tagger", "-g", "y.prob"}, {"lt-proc", "-n", "z"}}},
    };
    for (const auto& c : cases) {
        std::string error;
        auto stages = ApertiumMode::parse(c.text, &error);
        EXPECT_TRUE(stages) << c.text << ": " << error;
        EXPECT_EQ(argvs(stages), c.expected) << c.text;
    }
}

TEST(ApertiumModeTest, RejectsEverythingAShellWouldTreatSpecially) {
    // Blank text is an error, not an empty pipeline, and so is an empty stage at either end or in
    // the middle. $1 and $2 count only as whole words: x$1 and $1x are refused. Double quotes do
    // not shield $, backquotes or backslashes. A newline between words is refused even though
    // leading and trailing ones are accepted.
    const std::vector<std::string> cases = {
        "",
        "   \n",
        "a | | b",
        "| a",
        "a |",
        "a; rm -rf /",
        "a && b",
        "a & b",
        "a > /tmp/x",
        "a < /etc/passwd",
        "a 2>/dev/null",
        "a $(id)",
        "a `id`",
        "a $HOME",
        "a ${1}",
        "a $3",
        "a x$1",
        "a $1x",
        "a \"$HOME\"",
        "a \"`id`\"",
        "a \"x\\\"y\"",
        "a 'unterminated",
        "a \"unterminated",
        "a *.bin",
        "a ~/x",
        "a \\; b",
        "a (b)",
        "a # comment",
        "a\nb",
        "a | b\nc | d",
        "\n a\n b\n",
        "a !b",
    };
    for (const auto& text : cases) {
        // Declared inside the loop so that a message left by an earlier case cannot satisfy the
        // check for this one.
        std::string error;
        EXPECT_FALSE(ApertiumMode::parse(text, &error)) << "accepted: " << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

class NullFlushPipelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tolvane-mode-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        makeProgram("lt-proc");
        makeProgram("apertium-tagger");
        makeProgram("apertium-destxt");
        makeProgram("apertium-retxt");
        // Created without execute permission, so a lookup that tested only for existence would
        // wrongly accept it.
        std::ofstream(folder_ / "not-executable") << "data";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void makeProgram(const std::string& name) {
        auto path = folder_ / name;
        // The temporary stream closes at the end of this statement, so the file exists before its
        // permissions are changed.
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    std::filesystem::path folder_;
};

// Both formatters exist as executables in the folder, so their absence from the result comes from
// being dropped, not from a failed lookup. lt-proc gains -z straight after the program name; the
// tagger already has it and does not get a second one.
TEST_F(NullFlushPipelineTest, DropsFormattersAddsNullFlushAndResolvesPrograms) {
    auto stages = ApertiumMode::parse(
        "apertium-destxt | lt-proc 'a.bin' | apertium-tagger -z -g 'p' | apertium-retxt");
    ASSERT_TRUE(stages);
    std::string error;
    auto pipeline = ApertiumMode::nullFlushPipeline(*stages, {"relative/ignored", folder_}, &error);
    ASSERT_TRUE(pipeline) << error;
    EXPECT_EQ(argvs(pipeline), (std::vector<Argv>{
                                   {(folder_ / "lt-proc").string(), "-z", "a.bin"},
                                   {(folder_ / "apertium-tagger").string(), "-z", "-g", "p"},
                               }));
}

TEST_F(NullFlushPipelineTest, RefusesProgramsOutsideTheSystemFoldersOrUnclean) {
    // lt-proc is present and executable in the folder, so ./lt-proc and the path containing /./
    // are refused for their spelling, not because the file is missing.
    const std::vector<std::string> cases = {
        "missing-program",
        "not-executable",
        "./lt-proc",
        "bin/lt-proc",
        "-lt-proc",
        (folder_ / "sub/../lt-proc").string(),
        (folder_ / "./lt-proc").string(),
        (folder_ / "not-executable").string(),
        "apertium-destxt",  // nothing left to run
    };
    for (const auto& program : cases) {
        std::string error;
        auto pipeline =
            ApertiumMode::nullFlushPipeline({ApertiumStage{{program, "x"}}}, {folder_}, &error);
        EXPECT_FALSE(pipeline) << program;
        EXPECT_FALSE(error.empty()) << program;
    }
    // An absolute path written in the (root-owned) mode is taken as it is.
    auto absolute = ApertiumMode::nullFlushPipeline(
        {ApertiumStage{{(folder_ / "lt-proc").string()}}}, {}, nullptr);
    // The folder list is empty, so this succeeds only if an absolute path skips the lookup.
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->front().argv, (Argv{(folder_ / "lt-proc").string(), "-z"}));
}

TEST(ApertiumModeTest, LooksUpBareNamesOnlyInTheSystemFolders) {
    // Vector equality also fixes the order: /usr/bin comes before /bin.
    EXPECT_EQ(ApertiumMode::systemProgramDirectories(),
              (std::vector<std::filesystem::path>{"/usr/bin", "/bin"}));
}

}  // namespace
}  // namespace tolvane
