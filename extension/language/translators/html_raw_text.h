#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tolvane::HtmlTranslator {

// Stretches of an HTML part that browsers do not read as markup and character references.
struct RawStretch {
    enum class Kind {
        // The content of an <xmp> element (up to its end tag) or of a <plaintext> element (to the
        // end of the document): text shown exactly as written, "&amp;" and "<i>" included.
        rawText,
        // A CDATA section inside <svg> or <math>, "<![CDATA[" through "]]>": kept as it stands.
        cdata,
    };
    Kind kind = Kind::rawText;
    std::size_t begin = 0;  // byte offsets into the HTML
    std::size_t end = 0;
};

// The raw stretches of `html`, in document order and not overlapping. Comments, scripts and
// styles are read as the translator's tokenizer reads them, so a "<xmp>" inside them counts for
// nothing.
std::vector<RawStretch> rawStretches(std::string_view html);

// Whether `text`, written into raw text, would end an <xmp> element early.
bool closesRawText(std::string_view text);

}  // namespace tolvane::HtmlTranslator
