#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tolvane {

class LookAheadBudget;

namespace HtmlTextTransformer {

// Class names and ids that mail clients give to the container of a quoted reply. Tokens are
// compared lowercased, after any leading "x_" (which some mail servers put before the class names
// of a message they pass on, once per pass) has been removed.
inline constexpr std::array<std::string_view, 8> quoteClassNames = {
    "gmail_quote",      "gmail_quote_container", "yahoo_quoted", "moz-cite-prefix",
    "protonmail_quote", "outlook_quoted",        "quote",        "quoted"};
inline constexpr std::array<std::string_view, 6> quoteIdNames = {
    "divrplyfwdmsg", "divrpymsg", "divforwardmsg", "yahoo_quoted", "quote", "quoted"};
inline constexpr std::string_view quoteIdPrefix = "yahoo_quoted_";

// How a reply's quoted header begins, in the languages mail clients write it in.
inline constexpr std::array<std::string_view, 11> replyFromPrefixes = {
    "from:", "de:",   "von:", "da:",         "van:",      "от:",
    "od:",   "från:", "fra:", "expéditeur:", "remitente:"};
inline constexpr std::array<std::string_view, 2> replySeparators = {"-----original message-----",
                                                                    "-----mensaje original-----"};
inline constexpr std::array<std::string_view, 3> forwardMarkers = {
    "begin forwarded message:", "---------- forwarded message", "inicio del mensaje reenviado:"};
inline constexpr std::array<std::string_view, 2> forwardHintPhrases = {"forwarded message",
                                                                       "mensaje reenviado"};
inline constexpr std::array<std::string_view, 6> forwardHeaderPrefixes = {
    "from:", "to:", "subject:", "date:", "sent:", "cc:"};

// Whether the text, trimmed and lowercased, begins with a forward marker.
bool isForwardedHeader(std::string_view text);

// Whether a quoted reply begins at position (a byte offset on a character boundary): the visible
// text of the next 4000 characters holds a reply separator within its first 300 characters, or
// begins with a reply's "From:" line.
bool startsQuotedReply(std::string_view html, std::size_t position);

// Whether the attribute text of a div or span start tag names a reply or quote container.
bool isQuoteContainer(std::string_view attributeText);

}  // namespace HtmlTextTransformer

// The reply test on a window that the caller has already cut (the 4000 characters after the
// position), within the caller's look-ahead budget. A window the budget cannot cover counts as a
// quoted reply, so that nothing after it is rewritten.
bool quotedReplyStartsWindow(std::string_view window, LookAheadBudget& budget);

inline constexpr std::size_t kReplyWindowCharacters = 4000;

}  // namespace tolvane
