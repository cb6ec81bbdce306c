#pragma once

#include <QString>

namespace tolvane::mail_client {

// A header value as the window lays it out. A field may be a megabyte long, and the time Qt
// takes to draw, measure or shorten a text grows with all of it, on every paint; so the window
// never hands Qt more of a value than a screen can show. Shorter values go through untouched.

// Characters of a value put on a line (a list row, a header line, the subject): more than the
// widest column or pane shows even of its narrowest letters.
inline constexpr qsizetype kLongestShownLine = 1000;
// Characters of a value put into a tooltip: a wrapped tooltip of this many fills the screen.
inline constexpr qsizetype kLongestShownTip = 4000;

// `value` on one line (the breaks of a folded header as spaces) and at most `limit` characters
// long: a longer one is cut between two letters and ends in an ellipsis.
QString shownHeaderLine(const QString& value, qsizetype limit = kLongestShownLine);

// True when shownHeaderLine(value, limit) leaves part of `value` out.
inline bool isCutForShowing(const QString& value, qsizetype limit = kLongestShownLine) {
    return value.size() > limit;
}

// The tooltip that shows `value` as written: escaped, as rich text so that it wraps, and bounded
// as shownHeaderLine bounds it to kLongestShownTip.
QString headerToolTip(const QString& value);

}  // namespace tolvane::mail_client
