#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extension/language/translators/html_segments.h"

namespace tolvane {

class Utf8Regex;

namespace HtmlTranslator {

// Inline tags travel through the translation service as numbered markers: "<xN>" for the
// segment's opening tag number N and "</xN>" for its closing tag; a verbatim part number N as the
// empty pair "<xN></xN>". The pattern finds them in a
// translation; group 1 is "/" for a closing marker, group 2 the number.
const Utf8Regex& markerPattern();

// The text sent to the service for a segment: its texts with markers in place of the tags, white
// space collapsed and spaces trimmed at both ends.
std::string markerText(const Segment& segment);

// The texts sent for a segment when its markers did not survive: one per text part, white space
// collapsed, nothing trimmed (verbatim parts are not sent).
std::vector<std::string> runTexts(const Segment& segment);

// The segment's new HTML from the translation of its marker text: each tag written where its
// marker stands, the text between markers escaped. None when a marker is missing, repeated,
// unknown, badly nested or closed before it was opened.
std::optional<std::string> restoreMarkers(std::string_view translated, const Segment& segment);

// The segment's new HTML from the translations of its run texts (in order), the tags and verbatim
// parts kept in their original order. Text parts beyond the translations keep their own text.
std::string assembleFallback(const std::vector<std::string>& translations, const Segment& segment);

}  // namespace HtmlTranslator
}  // namespace tolvane
