// Elements that only an HTML body holds. A start tag of one of them ends a document head that was
// left open, as browsers end it. This is the one list for every reader of HTML text in the
// extension: the MIME engine's visible-span scan and the visible-text rules include it from here,
// because the engine depends on nothing but the C library and iconv.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace tolvane::html {

// Lower-case names, sorted, so that a reader may search them by halves.
inline constexpr std::array<std::string_view, 65> bodyOnlyElements = {
    "a",        "address",  "article", "aside",  "b",        "big",     "blockquote", "body",
    "br",       "button",   "caption", "center", "code",     "dd",      "details",    "dir",
    "div",      "dl",       "dt",      "em",     "fieldset", "figure",  "font",       "footer",
    "form",     "frameset", "h1",      "h2",     "h3",       "h4",      "h5",         "h6",
    "header",   "hr",       "i",       "img",    "input",    "label",   "li",         "main",
    "nav",      "ol",       "p",       "pre",    "s",        "section", "select",     "small",
    "span",     "strike",   "strong",  "sub",    "sup",      "table",   "tbody",      "td",
    "textarea", "tfoot",    "th",      "thead",  "tr",       "tt",      "u",          "ul",
    "var"};
static_assert(std::is_sorted(bodyOnlyElements.begin(), bodyOnlyElements.end()));

}  // namespace tolvane::html
