// The charset labels mail declares, read by the label list of the WHATWG Encoding Standard (the
// names browsers and mail readers accept), and the reading of bytes that do not match their label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::charsets {

// An encoding of the standard: its own name ("windows-1252") and the name the C library's
// converter knows it by ("CP1252"); the converter name is empty for UTF-8, which needs none,
// and for the standard's "replacement" encoding, whose text cannot be read at all.
struct Encoding {
    std::string_view name;
    std::string_view converterName;

    bool isUtf8() const { return name == "UTF-8"; }
    bool isWindows1252() const { return name == "windows-1252"; }
    bool isReplacement() const { return name == "replacement"; }
    bool operator==(const Encoding&) const = default;
};

// The label without surrounding ASCII white space, in lower case.
std::string normalizedLabel(std::string_view label);

// The encoding a label names ("unicode-1-1-utf-8", " UTF-8 ", "latin1", "ks_c_5601-1987"), or none
// for a label the standard does not list.
std::optional<Encoding> encodingForLabel(std::string_view label);

// Whether the label declares ASCII ("us-ascii" and its aliases). Mail programs that label
// everything so are common, and their eight-bit bytes are read as below rather than dropped.
bool isAsciiLabel(std::string_view label);

// Windows-1252 bytes as UTF-8, as the standard reads them (0x81, 0x8D, 0x8F, 0x90 and 0x9D as
// the C1 controls of the same value), so that no byte is lost.
std::string windows1252ToUtf8(const uint8_t* bytes, size_t length);

// Bytes whose label does not say how to read them (UTF-8 that is not well-formed, ASCII with
// eight-bit bytes, no label, an unknown label), read sequence by sequence: every well-formed
// UTF-8 sequence as UTF-8, every byte that is not part of one as Windows-1252. So one stray byte
// in UTF-8 text costs only that byte, and Windows-1252 text (whose letters are rarely followed
// by the bytes a UTF-8 sequence needs) still reads as Windows-1252.
struct FallbackReading {
    std::string utf8;
    // How new text goes back so that it reads the same: "windows-1252" when every eight-bit byte
    // was read as Windows-1252, else "utf-8" (well-formed, so that it reads as UTF-8 throughout).
    std::string_view charset;
};
FallbackReading readUtf8OrWindows1252(const uint8_t* bytes, size_t length);

// Whether the bytes are well-formed UTF-8 throughout.
bool isWellFormedUtf8(const uint8_t* bytes, size_t length);

}  // namespace tolvane::charsets
