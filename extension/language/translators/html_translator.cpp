#include "extension/language/translators/html_translator.h"

#include "extension/language/translators/html_character_references.h"
#include "extension/language/translators/html_markers.h"
#include "extension/language/translators/html_raw_text.h"
#include "extension/language/translators/html_segments.h"
#include "extension/language/translators/html_tokenizer.h"
#include "extension/visible_text/character_view.h"
#include "extension/visible_text/html_visible_runs.h"
#include "extension/visible_text/utf8_regex.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/crypto.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::HtmlTranslator {

namespace {

// Private-use characters around a placeholder: they never appear in mail text by accident, and
// the prefix also carries a fresh random identifier.
constexpr std::string_view kPlaceholderStart = "\xEE\x80\x80";  // U+E000
constexpr std::string_view kPlaceholderEnd = "\xEE\x80\x81";    // U+E001

std::size_t countCharacters(std::string_view text) {
    const CharacterView chars(text);
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos = chars.next(pos)) ++count;
    return count;
}

// The characters a reader sees in a segment: its texts as sent, without the markers that stand
// for its tags (formatting must not make a text "too long").
std::size_t countVisibleCharacters(const Segment& segment) {
    Segment plain = segment;
    std::erase_if(plain.parts, [](const Segment::Part& part) {
        return part.kind == Segment::Part::Kind::open || part.kind == Segment::Part::Kind::close;
    });
    // What a reader sees of a verbatim part counts as its text.
    for (Segment::Part& part : plain.parts) part.kind = Segment::Part::Kind::text;
    return countCharacters(markerText(plain));
}

double millisecondsSince(const Clock& clock, MonotonicTime start) {
    return std::chrono::duration<double, std::milli>(clock.monotonicNow() - start).count();
}

double secondsLeft(const Clock& clock, MonotonicTime deadline) {
    return std::chrono::duration<double>(deadline - clock.monotonicNow()).count();
}

bool hasOneTextPerRequest(const TranslationOutcome& outcome, std::size_t requests) {
    return outcome.texts.has_value() && outcome.texts->size() == requests;
}

// Replaces each visible run by a placeholder and records the run. A reference that the table does
// not know would be decoded by nobody and escaped on the way back, so it is cut out of the run
// and kept as written.
class RunMarker {
  public:
    // `html` is the text whose runs are marked (each run is a view into it); `stretches` its raw
    // stretches.
    RunMarker(std::string prefix, std::vector<std::string>& runs, std::vector<bool>& rawRuns,
              std::string_view html, const std::vector<RawStretch>& stretches)
        : prefix_(std::move(prefix)),
          runs_(runs),
          rawRuns_(rawRuns),
          html_(html),
          stretches_(stretches) {}

    std::string operator()(std::string_view run) {
        std::string out;
        std::size_t splitEnd = 0;
        if (const RawStretch* stretch = stretchHolding(run)) {
            // A CDATA section stays as written; raw text is one run, with no references in it.
            if (stretch->kind == RawStretch::Kind::cdata) return std::string(run);
            appendRun(run, out, true);
            return out;
        }
        if (run.find('&') == std::string_view::npos) {
            appendRun(run, out);
            return out;
        }
        Utf8Regex::Matcher& matcher = *matcher_;
        matcher.reset(run);
        const auto& table = namedReferences();
        while (matcher.find()) {
            const std::string_view name =
                run.substr(matcher.groupStart(1), matcher.groupEnd(1) - matcher.groupStart(1));
            // A name that begins with a legacy one is read by browsers as that reference and
            // text ("&nbspx;"): it is decoded with the run, not kept aside.
            if (table.count(name) > 0 || legacyReferenceLength(name) > 0) continue;
            appendRun(run.substr(splitEnd, matcher.start() - splitEnd), out);
            out.append(run.substr(matcher.start(), matcher.end() - matcher.start()));
            splitEnd = matcher.end();
        }
        appendRun(run.substr(splitEnd), out);
        return out;
    }

  private:
    void appendRun(std::string_view text, std::string& out, bool raw = false) {
        if (text.empty()) return;
        out += prefix_;
        out += std::to_string(runs_.size());
        out += kPlaceholderEnd;
        runs_.emplace_back(text);
        rawRuns_.push_back(raw);
    }

    const RawStretch* stretchHolding(std::string_view run) const {
        if (stretches_.empty() || run.data() < html_.data() ||
            run.data() >= html_.data() + html_.size()) {
            return nullptr;
        }
        const auto offset = static_cast<std::size_t>(run.data() - html_.data());
        for (const RawStretch& stretch : stretches_) {
            if (offset >= stretch.begin && offset < stretch.end) return &stretch;
        }
        return nullptr;
    }

    std::string prefix_;
    std::vector<std::string>& runs_;
    std::vector<bool>& rawRuns_;
    std::string_view html_;
    const std::vector<RawStretch>& stretches_;
    // One matcher for all runs of the call (the walk may copy this object, hence shared).
    std::shared_ptr<Utf8Regex::Matcher> matcher_ =
        std::make_shared<Utf8Regex::Matcher>(namedReferencePattern());
};

// The tokenizer reads markup in text that the visible-text walk did not hand over (quoted
// replies, code), and a stray "<" there whose quoted "attribute" never closes can reach over
// later placeholders into one tag or other token. Those placeholders are put back to the input's
// own text, so nothing of the marking ever reaches the output.
std::string restorePlaceholders(std::string text, std::string_view prefix,
                                const std::vector<std::string>& runs) {
    if (text.find(prefix) == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t start = text.find(prefix, pos);
        if (start == std::string::npos) break;
        const std::size_t digits = start + prefix.size();
        const std::size_t stop = text.find(kPlaceholderEnd, digits);
        std::size_t index = 0;
        bool valid = stop != std::string::npos && stop > digits && stop - digits <= 19;
        for (std::size_t k = digits; valid && k < stop; ++k) {
            valid = text[k] >= '0' && text[k] <= '9';
            if (valid) index = index * 10 + static_cast<std::size_t>(text[k] - '0');
        }
        if (!valid || index >= runs.size()) {
            out.append(text, pos, digits - pos);
            pos = digits;
            continue;
        }
        out.append(text, pos, start - pos);
        out += runs[index];
        pos = stop + kPlaceholderEnd.size();
    }
    out.append(text, pos);
    return out;
}

Result nothingToTranslate(const std::string& html) {
    Result result;
    result.html = html;
    result.outcome =
        TranslationOutcome(std::vector<std::string>{}, "unknown", "nothing_to_translate", false, 0);
    return result;
}

}  // namespace

Result translate(const std::string& html, const std::string& source, const std::string& target,
                 double timeout, TextTranslator& translator, std::optional<int> characterLimit,
                 const Clock& clock, const std::function<std::string()>& makeUuid) {
    // A budget beyond a few years is no budget; clamping keeps the time arithmetic in range.
    const double budget = std::isnan(timeout) ? 0 : std::clamp(timeout, -1.0, 1e8);
    const MonotonicTime deadline = clock.monotonicNow() + secondsToMonotonic(budget);

    std::string prefix;
    do {
        prefix = std::string(kPlaceholderStart) + makeUuid() + ":";
    } while (html.find(prefix) != std::string::npos);

    std::vector<std::string> runs;
    std::vector<bool> rawRuns;
    const std::vector<RawStretch> stretches = rawStretches(html);
    const std::string marked = HtmlTextTransformer::visibleHtmlRuns(
        html, RunMarker(prefix, runs, rawRuns, html, stretches));
    if (runs.empty()) return nothingToTranslate(html);

    const std::vector<std::string_view> runViews(runs.begin(), runs.end());
    const std::vector<Token> tokens = tokenize(marked, prefix, kPlaceholderEnd, runs.size());
    std::vector<Segment> segments = groupSegments(tokens, runViews, rawRuns);

    std::vector<std::size_t> translatable;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (hasLetters(segments[i])) translatable.push_back(i);
    }
    if (translatable.empty()) return nothingToTranslate(html);

    Result result;
    std::vector<std::string> texts;
    texts.reserve(translatable.size());
    std::size_t characters = 0;
    for (const std::size_t i : translatable) {
        texts.push_back(markerText(segments[i]));
        characters += countVisibleCharacters(segments[i]);
    }
    result.segmentCount = static_cast<int>(texts.size());
    result.characterCount = static_cast<int>(characters);

    if (characterLimit && characters > static_cast<std::size_t>(std::max(*characterLimit, 0))) {
        result.outcome = TranslationOutcome(std::nullopt, "unknown", "too_long", false, 0);
        return result;
    }
    double left = secondsLeft(clock, deadline);
    if (left <= 0) {
        result.outcome = TranslationOutcome(std::nullopt, "unknown", "timeout", true, 0);
        return result;
    }

    const MonotonicTime requestStart = clock.monotonicNow();
    result.outcome = translator.translate(texts, source, target, left);
    if (!hasOneTextPerRequest(result.outcome, texts.size())) return result;

    std::map<std::size_t, std::string> newHtml;  // segment index -> its translated HTML
    std::vector<std::size_t> fallback;
    for (std::size_t k = 0; k < translatable.size(); ++k) {
        const std::size_t i = translatable[k];
        if (auto restored = restoreMarkers((*result.outcome.texts)[k], segments[i])) {
            newHtml.emplace(i, std::move(*restored));
        } else {
            fallback.push_back(i);
        }
    }

    if (!fallback.empty()) {
        result.markerFallbacks = static_cast<int>(fallback.size());
        std::vector<std::string> runTextsToSend;
        std::vector<std::size_t> sentPerSegment;
        for (const std::size_t i : fallback) {
            std::vector<std::string> pieces = runTexts(segments[i]);
            sentPerSegment.push_back(pieces.size());
            for (std::string& piece : pieces) runTextsToSend.push_back(std::move(piece));
        }
        left = secondsLeft(clock, deadline);
        if (left <= 0) {
            result.outcome = TranslationOutcome(std::nullopt, "unknown", "timeout", true,
                                                millisecondsSince(clock, requestStart));
            return result;
        }
        TranslationOutcome second = translator.translate(runTextsToSend, source, target, left);
        result.segmentCount += static_cast<int>(runTextsToSend.size());
        if (!hasOneTextPerRequest(second, runTextsToSend.size())) {
            second.elapsedMs = millisecondsSince(clock, requestStart);
            result.outcome = std::move(second);
            return result;
        }
        std::size_t next = 0;
        for (std::size_t f = 0; f < fallback.size(); ++f) {
            const auto first = second.texts->begin() + static_cast<std::ptrdiff_t>(next);
            const std::vector<std::string> slice(
                first, first + static_cast<std::ptrdiff_t>(sentPerSegment[f]));
            next += sentPerSegment[f];
            newHtml.emplace(fallback[f], assembleFallback(slice, segments[fallback[f]]));
        }
        result.outcome.elapsedMs = millisecondsSince(clock, requestStart);
    }

    // Reassembly: every token outside a translated segment is copied from the input.
    std::vector<std::ptrdiff_t> segmentAt(tokens.size(), -1);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        segmentAt[segments[i].firstToken] = static_cast<std::ptrdiff_t>(i);
    }
    std::string out;
    out.reserve(html.size());
    for (std::size_t t = 0; t < tokens.size();) {
        if (segmentAt[t] >= 0) {
            const auto i = static_cast<std::size_t>(segmentAt[t]);
            const auto found = newHtml.find(i);
            // A translation that would end raw text early leaves that text as it was.
            const bool usable =
                found != newHtml.end() && !(segments[i].rawText && closesRawText(found->second));
            out += usable ? found->second : segments[i].originalHtml;
            t = segments[i].lastToken + 1;
            continue;
        }
        const Token& token = tokens[t];
        out += token.kind == Token::Kind::run ? runs[token.index] : token.raw;
        ++t;
    }
    result.html = restorePlaceholders(std::move(out), prefix, runs);
    return result;
}

}  // namespace tolvane::HtmlTranslator
