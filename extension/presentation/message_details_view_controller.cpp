/*
 * Turns a stored JSON context record into a plain-text report and shows it in a read-only text
 * view. report parses the record, takes summary lines from its "message" object and diagnostic
 * lines from its "debug" object, and joins the two blocks with a blank line. Fields are optional:
 * a missing one drops its line or part of it, or is shown by a fallback such as "?". The
 * constructors only set the text; loadView then builds the widgets and picks font and height by
 * whether that text has more than one line.
 */
#include "extension/presentation/message_details_view_controller.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QFont>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "extension/pipeline/context_record_reader.h"
#include "platform/foundation/stored_json.h"
#include "platform/foundation/utf8.h"
#include "shared/utf8_text.h"

namespace tolvane {

namespace {

namespace Read = ContextRecordReader;
using nlohmann::json;

// Also serves as a signal: report compares the diagnostics with this text to tell whether there is
// anything to put below the summary.
constexpr const char* noDetails = "No details available.";
constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();

// Formats in two passes: the first only measures, the second writes. The format must take exactly
// one double. With " (score %.2f)", 0.987 gives " (score 0.99)".
std::string formatNumber(const char* format, double value) {
    const int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0) return {};
    // snprintf's length leaves out the terminating null, which it still writes, hence one byte
    // more here and the explicit length when the string is built.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, value);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

// Treats an empty text like a missing one, so a label is not printed with nothing behind it.
std::optional<std::string> nonEmptyText(const json& object, const char* key) {
    std::optional<std::string> value = Read::text(object, key);
    if (value && value->empty()) return std::nullopt;
    return value;
}

// A count or a length: a negative one only comes from a damaged record, and counts as absent.
std::optional<int64_t> count(const json& object, const char* key) {
    return Read::integer(object, key, 0, int64Max);
}

std::string yesNo(bool value) {
    return value ? "yes" : "no";
}
std::string trueFalse(bool value) {
    return value ? "true" : "false";
}

// Puts the separator between entries only: an empty list gives an empty text, and a single entry
// comes back as it is.
std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += separator;
        text += lines[i];
    }
    return text;
}

// Returns at least four lines, since only the language line is optional. An empty summary in
// report therefore means that the record has no message object.
std::vector<std::string> summaryLines(const json& message) {
    std::vector<std::string> lines;
    lines.push_back("Decision: " + Read::text(message, "plan").value_or("?"));
    if (const auto language = Read::text(message, "language")) {
        std::string line = "Language: " + *language;
        if (const auto score = Read::number(message, "score"))
            line += formatNumber(" (score %.2f)", *score);
        // Comparing with true makes a missing flag count as false, so "unsure" appears only when
        // the record says so.
        if (Read::flag(message, "lowConfidence") == true) line += ", unsure";
        lines.push_back(line);
    }
    lines.push_back("Translated: " + yesNo(Read::flag(message, "translated") == true));
    // A missing or unusable time is shown as 0 ms, which keeps the line's shape the same.
    lines.push_back("From cache: " + yesNo(Read::flag(message, "cached") == true) + ", " +
                    std::to_string(count(message, "elapsedMs").value_or(0)) + " ms");
    lines.push_back("Email key: " + Read::text(message, "key").value_or("?"));
    return lines;
}

// Texts are shown without quotes; null, arrays and objects fall through to compact JSON.
std::string languageDebugValue(const json& value) {
    if (value.is_boolean()) return trueFalse(value.get<bool>());
    if (value.is_number()) {
        // The reader functions look a value up by key, so the bare number is wrapped in a small
        // object first. The integer reading is tried before the decimal one, so that 120 is shown
        // as "120" and not as "120.0000"; with four decimals 0.98765 reads "0.9877".
        json holder = json::object({{"v", value}});
        if (const auto whole = Read::integer(holder, "v")) return std::to_string(*whole);
        if (const auto number = Read::number(holder, "v")) return formatNumber("%.4f", *number);
        return value.dump();
    }
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

// Keys that are shown first, in this order. A key left out here still appears, sorted among the
// rest at the end; one listed twice would be printed twice.
constexpr const char* languageDebugOrder[] = {
    "languageDetectionRequested",
    "languageSampleRawLength",
    "languageSampleIsHtml",
    "languageSampleRawIsEmpty",
    "fastTextSampleLength",
    "fastTextSampleWasTruncated",
    "fastTextModelPath",
    "fastTextLoadAttempted",
    "fastTextLoaded",
    "fastTextRawLabel",
    "fastTextNormalizedLabel",
    "fastTextScore",
    "fastTextError",
    "languageFastTextResult",
    "languageFallbackUsed",
    "languageFallback",
    "languageFallbackScore",
    "languageDetected",
    "languageDetectedScore",
    "languageDetectedSource",
    "languageDetectedError",
};

// Prints in two passes: first the keys of the fixed order that are present, then the remaining
// ones, so keys unknown to this code still reach the report.
void addLanguageDebug(const json& debug, std::vector<std::string>& lines) {
    const json* languageDebug = Read::object(debug, "languageDebug");
    // An empty object adds nothing, which avoids a heading without entries.
    if (!languageDebug || languageDebug->empty()) return;
    if (const auto processed = Read::text(*languageDebug, "languageProcessedText"))
        lines.push_back("Processed text: " + *processed);
    lines.push_back("Language debug:");
    const auto line = [&](const std::string& key, const json& value) {
        lines.push_back("  " + key + ": " + languageDebugValue(value));
    };
    for (const char* key : languageDebugOrder)
        if (const auto found = languageDebug->find(key); found != languageDebug->end())
            line(key, *found);
    // nlohmann's object keeps its keys sorted by byte value, which is the ascending order wanted.
    // Named members rather than a structured binding: the lambda below captures the key, which
    // clang (the fuzz build's compiler) refuses for a binding.
    for (const auto& item : languageDebug->items()) {
        const std::string& key = item.key();
        const json& value = item.value();
        // This text belongs above the heading, so it is left out of the list, even when the lookup
        // above gave nothing for it.
        if (key == "languageProcessedText") continue;
        // Skips what the first pass printed. The key is a std::string, so the comparison is by
        // content and not by pointer.
        if (std::find_if(std::begin(languageDebugOrder), std::end(languageDebugOrder),
                         [&](const char* fixed) { return key == fixed; }) !=
            std::end(languageDebugOrder))
            continue;
        line(key, value);
    }
}

// Appends one value, or both when they differ, as in ", charset=iso-8859-1→utf-8". The label
// brings its own leading comma, and with neither value the line stays untouched.
void addPair(std::string& line, const json& debug, const char* key, const char* originalKey,
             const char* label) {
    const auto current = nonEmptyText(debug, key);
    const auto original = nonEmptyText(debug, originalKey);
    if (current && original && *current != *original)
        line += label + *original + "→" + *current;
    else if (current)
        line += label + *current;
    else if (original)
        line += label + *original;
}

// Each section is printed only if its own fields are there, independently of the others, so a
// partial record still gives a partial report. An empty result means that no section had enough
// data.
std::vector<std::string> diagnosticLines(const json& debug) {
    std::vector<std::string> lines;
    const auto input = count(debug, "inputBytes");
    const auto output = count(debug, "outputBytes");
    // The difference may be negative, so it is read without the lower bound of zero that count
    // sets.
    const auto delta = Read::integer(debug, "deltaBytes");
    // The difference comes from the record and is not computed here. Sizes 100 and 130 with a
    // difference of 30 give "Size: 100 → 130 bytes (Δ +30)"; to_string supplies the minus sign, so
    // only the plus is added by hand, also for zero.
    if (input && output && delta)
        lines.push_back("Size: " + std::to_string(*input) + " → " + std::to_string(*output) +
                        " bytes (Δ " + (*delta >= 0 ? "+" : "") + std::to_string(*delta) + ")");

    const auto enabled = Read::flag(debug, "transformEnabled");
    const auto attempted = Read::flag(debug, "transformAttempted");
    const auto applied = Read::flag(debug, "transformApplied");
    // All three flags are needed; with one missing, the state is ambiguous and the reason below is
    // left out too.
    if (enabled && attempted && applied) {
        std::string status;
        // The order of the tests decides contradictory records: a switched-off transform is
        // reported as disabled even if applied is set, and applied wins over a missing attempt.
        // What remains for the last branch is attempted but not applied.
        if (!*enabled)
            status = "disabled (feature flag off)";
        else if (!*attempted && !*applied)
            status = "skipped (not attempted)";
        else if (*applied)
            status = "✓ applied";
        else
            status = "✗ failed";
        lines.push_back("Transform: " + status);
        lines.push_back("  Enabled: " + trueFalse(*enabled) + ", Attempted: " +
                        trueFalse(*attempted) + ", Applied: " + trueFalse(*applied));
        if (const auto reason = nonEmptyText(debug, "decisionReason"))
            lines.push_back("Reason: " + *reason);
    }

    if (const auto language = nonEmptyText(debug, "detectedLanguage")) {
        std::string line = "Language: " + *language;
        if (const auto score = Read::number(debug, "detectedLanguageScore"))
            line += formatNumber(" (score %.2f)", *score);
        lines.push_back(line);
    }
    if (const auto source = nonEmptyText(debug, "detectedLanguageSource"))
        lines.push_back("Language source: " + *source);
    if (const auto error = nonEmptyText(debug, "detectedLanguageError"))
        lines.push_back("Language error: " + *error);

    addLanguageDebug(debug, lines);

    if (const auto parts = count(debug, "textPartCount")) {
        std::string line = "Parts: " + std::to_string(*parts) + " total";
        const auto html = count(debug, "htmlCount");
        const auto plain = count(debug, "plainCount");
        // The breakdown needs both counts, as in "Parts: 3 total (1 HTML, 2 plain)". Whether they
        // add up to the total is not checked.
        if (html && plain)
            line += " (" + std::to_string(*html) + " HTML, " + std::to_string(*plain) + " plain)";
        lines.push_back(line);
    }

    // The type opens the line, so without it the other root fields are not shown either. A full
    // line looks like "Root: multipart/alternative, enc=7bit, children=2, boundaryLines=3".
    if (const auto type = Read::text(debug, "rootContentType")) {
        std::string line = "Root: " + *type;
        if (const auto subtype = nonEmptyText(debug, "rootContentSubtype")) line += "/" + *subtype;
        if (const auto encoding = nonEmptyText(debug, "rootTransferEncoding"))
            line += ", enc=" + *encoding;
        if (const auto children = count(debug, "rootChildrenCount"))
            line += ", children=" + std::to_string(*children);
        if (const auto boundaryLines = count(debug, "rootBoundaryLineMatchCount"))
            line += ", boundaryLines=" + std::to_string(*boundaryLines);
        lines.push_back(line);
        if (const auto boundary = nonEmptyText(debug, "rootBoundary"))
            lines.push_back("  boundary=" + *boundary);
    }

    if (const auto chosen = Read::integer(debug, "chosenPartIndex")) {
        // A negative index is a valid answer meaning that no part was chosen. Reading it with
        // count would make it look absent and drop this line.
        if (*chosen < 0) {
            lines.push_back("Chosen: none");
        } else {
            std::string line = "Chosen: part #" + std::to_string(*chosen);
            if (const auto type = Read::text(debug, "chosenContentType"))
                line += " (" + *type + ")";
            addPair(line, debug, "chosenCharset", "chosenCharsetOriginal", ", charset=");
            addPair(line, debug, "chosenTransferEncoding", "chosenTransferEncodingOriginal",
                    ", enc=");
            lines.push_back(line);
            const auto separator = count(debug, "chosenHeaderBodySeparatorLength");
            const auto header = count(debug, "chosenHeaderSpanLength");
            const auto body = count(debug, "chosenBodySpanLength");
            // The three lengths are shown together or not at all.
            if (separator && header && body)
                lines.push_back("  Header: " + std::to_string(*header) +
                                " bytes + sepLen=" + std::to_string(*separator) +
                                ", body=" + std::to_string(*body) + " bytes");
            // The replacement belongs to the chosen part, so these fields are only looked at when
            // there is one.
            const auto length = count(debug, "replacementEncodedBodyLength");
            const auto maxLine = count(debug, "replacementEncodedMaxLineLen");
            const auto style = Read::text(debug, "replacementEncodedLineEndingStyle");
            if (length && maxLine && style)
                lines.push_back("  Replacement: " + std::to_string(*length) +
                                " bytes, maxLine=" + std::to_string(*maxLine) + ", eol=" + *style);
        }
    }

    // A count of zero is treated like a missing one and adds no line; the splices below follow the
    // same rule.
    if (const auto spans = count(debug, "visibleSpanCount"); spans && *spans > 0) {
        std::string line = "Spans: " + std::to_string(*spans);
        if (const auto total = count(debug, "bytesInSpansTotal"))
            line += ", " + std::to_string(*total) + " bytes";
        lines.push_back(line);
    }

    if (const auto splices = count(debug, "spliceCount"); splices && *splices > 0) {
        lines.push_back("Splices: " + std::to_string(*splices));
        const auto list = debug.find("splices");
        if (list != debug.end() && list->is_array() && !list->empty()) {
            std::vector<std::string> shown;
            // The limit counts list positions, not printed entries: an unusable entry among the
            // first three is skipped, and no later one takes its place. An entry reads "@120:
            // 5→9", the offset followed by the old and the new length.
            for (size_t i = 0; i < list->size() && i < 3; ++i) {
                const json& splice = (*list)[i];
                if (!splice.is_object()) continue;
                const auto offset = count(splice, "offset");
                const auto oldLength = count(splice, "oldLength");
                const auto newLength = count(splice, "newLength");
                if (offset && oldLength && newLength)
                    shown.push_back("@" + std::to_string(*offset) + ": " +
                                    std::to_string(*oldLength) + "→" + std::to_string(*newLength));
            }
            // The dots depend on the length of the list, so with five entries of which the second
            // is unusable, two are shown, followed by "...".
            if (!shown.empty())
                lines.push_back("  " + joined(shown, ", ") + (list->size() > 3 ? "..." : ""));
        }
    }

    // Zero means no error. The range keeps to 32 bits, and the message, when there is one, is
    // shown instead of the number; a message without a code is not shown.
    if (const auto code = Read::integer(debug, "lastErrorCode", std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max());
        code && *code != 0) {
        if (const auto message = nonEmptyText(debug, "lastErrorMessage"))
            lines.push_back("Error: " + *message);
        else
            lines.push_back("Error code: " + std::to_string(*code));
    }
    return lines;
}

}  // namespace

// Shows the given text as it is, without parsing it.
MessageDetailsViewController::MessageDetailsViewController(std::string detailsText, QWidget* parent)
    : mailkit::ExtensionViewController(parent), detailsText_(std::move(detailsText)) {}

// The FromContext tag selects this constructor, since both take a piece of text. The report is
// made during construction and owned by detailsText_, so the record need not stay alive
// afterwards.
MessageDetailsViewController::MessageDetailsViewController(FromContext,
                                                           std::string_view contextRecord,
                                                           QWidget* parent)
    : mailkit::ExtensionViewController(parent), detailsText_(report(contextRecord)) {}

// Gives some text for any input: a preview when the record is not valid JSON, the fixed notice
// when it holds nothing to report, otherwise the summary, the diagnostics or both.
std::string MessageDetailsViewController::report(std::string_view record) {
    const std::optional<json> parsed = StoredJSON::parse(record);
    if (!parsed) {
        // Bytes that are not UTF-8 get no preview, as it would consist partly of replacement
        // characters.
        if (!Utf8::isWellFormed(record)) return noDetails;
        // Decoding to code points lets the cut after 200 fall between characters; cutting the
        // bytes could split a multi-byte sequence.
        const std::u32string text = Utf8::decodeLossy(record);
        std::string report = "Failed to parse context JSON.\nPreview: ";
        report += Utf8::encode(text.substr(0, 200));
        // Only a text that was really cut gets the dots; one of exactly 200 characters is shown
        // whole without them.
        if (text.size() > 200) report += "...";
        return report;
    }
    // A bare number, text or array is valid JSON too, but has no fields to look up.
    if (!parsed->is_object()) return noDetails;

    std::vector<std::string> summary;
    if (const json* message = Read::object(*parsed, "message")) summary = summaryLines(*message);

    std::string diagnostics = noDetails;
    if (const json* debug = Read::object(*parsed, "debug")) {
        const std::vector<std::string> lines = diagnosticLines(*debug);
        // A debug object without usable fields gets a text of its own, which differs from
        // noDetails and so still appears below a summary.
        diagnostics = lines.empty() ? "Debug info available (no details)" : joined(lines, "\n");
    }

    // Without a summary the diagnostics stand alone, and this is where the fixed notice can become
    // the whole report.
    if (summary.empty()) return diagnostics;
    std::string report = joined(summary, "\n");
    if (diagnostics != noDetails) report += "\n\n" + diagnostics;
    return report;
}

// Call once per controller: a Qt widget keeps its first layout and refuses a second one. The
// layout and the text view are owned by this widget through their parent.
void MessageDetailsViewController::loadView() {
    const bool multiline = detailsText_.find('\n') != std::string::npos;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* textView = new QPlainTextEdit(this);
    textView->setObjectName(QStringLiteral("detailsText"));
    // Set as plain text, so markup inside the details is shown literally and not interpreted.
    textView->setPlainText(QString::fromStdString(detailsText_));
    textView->setReadOnly(true);
    // Comes after setReadOnly, which sets the interaction flags itself; this adds selection by
    // keyboard, so the details can be copied without a mouse.
    textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textView->setFrameShape(QFrame::NoFrame);
    textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Wrapping at the widget's width is what lets the horizontal scroll bar stay off without
    // hiding the ends of long lines.
    textView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The viewport paints its own background, so it is switched off here as well as in the style
    // sheet.
    textView->viewport()->setAutoFillBackground(false);
    textView->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QFont font = multiline ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPointSize(multiline ? 11 : 13);
    font.setWeight(QFont::Normal);
    // The desktop's fixed font may be a family that fontconfig does not mark as monospaced (Noto
    // Sans Mono is "dual" spaced): ask for fixed pitch itself, so the columns of the details line
    // up.
    if (multiline) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::Monospace);
    }
    textView->setFont(font);
    layout->addWidget(textView);

    int height = 80;
    if (multiline) {
        // One line more than there are line breaks. Five lines give 5 * 18 + 24 = 114; from 21
        // lines on (402) the cap of 400 applies. Wrapped lines are not counted, and the vertical
        // scroll bar covers what does not fit.
        const auto pieces =
            static_cast<int64_t>(std::count(detailsText_.begin(), detailsText_.end(), '\n')) + 1;
        // The minimum is taken in 64 bits before narrowing, so the value cast to int is at most
        // 400.
        height = static_cast<int>(std::min<int64_t>(pieces * 18 + 24, 400));
    }
    setPreferredContentSize(QSize(480, height));
}

}  // namespace tolvane
