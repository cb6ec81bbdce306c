/*
 * Checks both directions of FlowedText on format=flowed mail text. readerText joins softly broken
 * lines into what a reader sees, and write turns such a text, possibly translated, back into lines
 * to send. The first test fixes the reading, the second requires an untouched text to come back
 * byte for byte, and the third mixes changed and kept lines.
 */
#include "extension/visible_text/flowed_text.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(FlowedTextTest, ReadsTheTextAsAFlowedReaderShowsIt) {
    struct Case {
        std::string name;
        std::string text;
        bool delSp;
        std::string reader;
    };
    // The split literals keep an escape from swallowing the next letter: in "\xC3\xAD" followed by
    // "a", the "a" is itself a hex digit.
    const std::vector<Case> cases = {
        {"delsp=yes drops the space the sender added to break the line",
         "Hola Juan, quer\xC3\xAD"
         "a saber si est\xC3\xA1s dispo \r\nnible ma\xC3\xB1"
         "ana para "
         "una reu \r\nni\xC3\xB3n con todo el equipo.",
         true,
         "Hola Juan, quer\xC3\xAD"
         "a saber si est\xC3\xA1s disponible ma\xC3\xB1"
         "ana para una "
         "reuni\xC3\xB3n con todo el equipo."},
        {"delsp=no keeps it", "dispo \nnible", false, "dispo nible"},
        {"soft breaks join lines of one quote depth",
         "> Hola, te \r\n> escribo\r\n>> viejo \r\n>>texto\r\nRespuesta", false,
         "> Hola, te escribo\r\n>> viejo texto\r\nRespuesta"},
        {"a change of quote depth ends the paragraph", "> uno \ndos", false, "> uno \ndos"},
        {"the signature separator never joins", "Saludos \n-- \nJuan", true, "Saludos \n-- \nJuan"},
        {"space-stuffing is undone", " From here\n  indented\n>  quoted", false,
         "From here\n indented\n>  quoted"},
        {"blank lines, a stuffed blank and the closing line break stay", "a\n\n \nb\n", true,
         "a\n\n\nb\n"},
        {"a soft break on the last line joins nothing", "fin ", true, "fin "},
        {"", "", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlowedText(c.text, c.delSp).readerText(), c.reader) << c.name;
    }
}

TEST(FlowedTextTest, WritingTheReadersTextBackGivesTheSendersLines) {
    for (const std::string text :
         {"Hola, te \r\nescribo.\r\n\r\n> Cita \r\n> larga\r\n-- \r\nJuan\r\n",
          " From here\n  indented\n>>texto \n>>sigue\n", "dispo \nnible"}) {
        // The sender's breaks must return under both settings, even where delsp=yes removed the
        // space from the reader's text.
        for (const bool delSp : {false, true}) {
            const FlowedText flowed(text, delSp);
            EXPECT_EQ(flowed.write(flowed.readerText()), text);
        }
    }
}

// Changed lines are written as fixed lines, which flowed and plain readers show alike; the
// lines a translation kept are the sender's own.
TEST(FlowedTextTest, ChangedLinesAreWrittenAsFixedLines) {
    struct Case {
        std::string name;
        std::string text;
        bool delSp;
        std::string changed;
        std::string written;
    };
    // In the first case "> Citalarga" is exactly what the reader saw with delsp=yes, so it goes
    // back to its two sent lines, while the translated paragraph becomes one fixed line. In the
    // last case "x y" occurs twice, and each occurrence must get its own form: first the broken
    // one, then the unbroken one.
    const std::vector<Case> cases = {
        {"a translated paragraph",
         "Hola Juan, est\xC3\xA1s dispo \r\nnible?\r\n\r\n> Cita \r\n> larga\r\n-- \r\nJuan\r\n",
         true, "Hello Juan, are you available?\r\n\r\n> Citalarga\r\n-- \r\nJuan\r\n",
         "Hello Juan, are you available?\r\n\r\n> Cita \r\n> larga\r\n-- \r\nJuan\r\n"},
        {"a trailing space would make a soft break", "a \nb", false, "translated ", "translated"},
        {"a leading space or \"From \" is stuffed", "a\n\nb", false, " indented\n\nFrom here",
         "  indented\n\n From here"},
        {"a quoted line keeps its depth", "> a \n> b", true, "> translated ", "> translated"},
        {"a line that is a reader's line again is written as the sender's", "x \ny\n\nx y", false,
         "x y\n\nx y", "x \ny\n\nx y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlowedText(c.text, c.delSp).write(c.changed), c.written) << c.name;
    }
}

}  // namespace
}  // namespace tolvane
