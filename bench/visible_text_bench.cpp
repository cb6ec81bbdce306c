// The visible-text walk and the language samples on newsletter-sized parts. A whole message decode
// has one second; these run once or twice per message.

#include "extension/visible_text/html_text_transformer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tolvane;

// A marketing newsletter as mail tools write them: a long head with styles, nested layout tables
// with inline styles, links and images, a few rules, a code sample, and a quoted reply at the end.
std::string newsletter(const std::string& paragraph, int sections) {
    std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Weekly news</title><style>"
        "body{margin:0;padding:0} .btn{background:#0a66c2;color:#fff;border-radius:4px} "
        "@media (max-width:600px){.col{width:100%!important}}</style></head><body>"
        "<!--[if mso]><table><tr><td><![endif]-->";
    // The section number goes into the heading, the link and the image address, so no two sections
    // are identical.
    for (int i = 0; i < sections; ++i) {
        html +=
            "<table role=\"presentation\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
            "style=\"max-width:600px;margin:0 auto\"><tr><td class=\"col\" style=\"padding:16px "
            "24px;font-family:Helvetica,Arial,sans-serif;font-size:15px;line-height:1.5\">"
            "<h2 style=\"margin:0 0 8px\">Story " +
            std::to_string(i) + "</h2><p>" + paragraph +
            " <a href=\"https://news.example.com/story/" + std::to_string(i) +
            "?utm_source=mail&amp;utm_medium=email\" class=\"btn\">Read&nbsp;more&nbsp;&rarr;</a>"
            "</p><img src=\"https://cdn.example.com/i/" +
            std::to_string(i) + ".png\" alt=\"\" width=\"552\" height=\"200\"></td></tr></table>";
        // With 60 sections this adds 12 rules, after sections 4, 9 and so on up to 59. The last
        // one therefore stands close to the quoted reply, while the others have more stories after
        // them.
        if (i % 5 == 4) html += "<hr style=\"border:0;border-top:1px solid #ddd\">";
        // Sections 3, 10, 17 and so on get a code sample: 9 of them in 60 sections. Its line
        // breaks and escaped "<" are content inside the pre element.
        if (i % 7 == 3) html += "<pre>for (int k = 0; k &lt; n; ++k) {\n  total += k;\n}</pre>";
    }
    // The quote repeats the same paragraph, so the reply is in the same language as the stories.
    html +=
        "<div class=\"gmail_quote\"><div class=\"gmail_attr\">On Mon, Ann wrote:</div>"
        "<blockquote>" +
        paragraph + "</blockquote></div></body></html>";
    return html;
}

// Built on the first call and kept, so later benchmarks and repeated runs read the same string.
const std::string& latinNewsletter() {
    static const std::string html = newsletter(
        "This week we looked at how small teams ship reliable software, why release notes matter "
        "more than ever, and what the new pricing means for your plan. Our editors also picked "
        "three long reads for the weekend, from harbour towns to mountain railways.",
        60);
    return html;
}

// Has the same 60 sections and markup as the Latin one; only the paragraph differs. Its characters
// are three-byte UTF-8 sequences written as escapes, which gives the walk mostly multi-byte text
// between the tags.
const std::string& japaneseNewsletter() {
    static const std::string html = newsletter(
        "\xE4\xBB\x8A\xE9\x80\xB1\xE3\x81\xAF\xE5\xB0\x8F\xE3\x81\x95\xE3\x81\xAA\xE3\x83\x81"
        "\xE3\x83\xBC\xE3\x83\xA0\xE3\x81\x8C\xE4\xBF\xA1\xE9\xA0\xBC\xE3\x81\xA7\xE3\x81\x8D"
        "\xE3\x82\x8B\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88\xE3\x82\xA6\xE3\x82\xA7\xE3\x82\xA2"
        "\xE3\x82\x92\xE5\xB1\x8A\xE3\x81\x91\xE3\x82\x8B\xE6\x96\xB9\xE6\xB3\x95\xE3\x82\x92"
        "\xE8\xA6\x8B\xE3\x81\xA6\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82"
        "\xE9\x80\xB1\xE6\x9C\xAB\xE3\x81\xAB\xE8\xAA\xAD\xE3\x82\x80\xE8\xA8\x98\xE4\xBA\x8B"
        "\xE3\x82\x82\xE4\xB8\x89\xE3\x81\xA4\xE9\x81\xB8\xE3\x81\xB3\xE3\x81\xBE\xE3\x81\x97"
        "\xE3\x81\x9F\xE3\x80\x82",
        60);
    return html;
}

std::string placeholders(std::string_view) {
    // The literal is split because a hex escape takes in every hex digit that follows: "\x010"
    // would be read as one escape. Joined, the pieces make three bytes: 0x01, the digit 0 and
    // 0x01. The argument is ignored, so each call costs the same.
    return "\x01"
           "0\x01";
}

// The page comes in by reference from the registrations below, so one body serves both
// newsletters.
void BM_VisibleHtmlRuns(benchmark::State& state, const std::string& html) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(HtmlTextTransformer::visibleHtmlRuns(html, placeholders));
    }
    // The library divides this total by the elapsed time to show throughput, which makes pages of
    // different sizes comparable.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(html.size()));
    // Counted in thousands of bytes, not in units of 1,024.
    state.counters["input_kB"] = static_cast<double>(html.size()) / 1000.0;
}

void BM_HtmlLanguageSample(benchmark::State& state, const std::string& html) {
    for (auto _ : state) benchmark::DoNotOptimize(HtmlTextTransformer::htmlLanguageSample(html));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(html.size()));
    state.counters["input_kB"] = static_cast<double>(html.size()) / 1000.0;
}

void BM_PlainTextLanguageSample(benchmark::State& state) {
    std::string text;
    // Builds 400 lines with CRLF endings and adds a quoted line with a blank line after every
    // tenth, 40 in all, so quotes are spread through the text instead of standing only at its end.
    for (int i = 0; i < 400; ++i) {
        text += "Thanks for the notes, see you on Friday at the harbour office.\r\n";
        if (i % 10 == 9) text += "> an older line quoted from the previous mail\r\n\r\n";
    }
    // The reply header comes last, so a scan from the top has the whole body to pass before it
    // meets it.
    text += "From: Ann <ann@example.com>\r\nSent: Monday\r\n> old\r\n";
    for (auto _ : state) {
        benchmark::DoNotOptimize(HtmlTextTransformer::plainTextLanguageSample(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["input_kB"] = static_cast<double>(text.size()) / 1000.0;
}

// Outside input at its worst for the look-ahead rules: every hr tests the next 4000 characters for
// a reply, every unterminated pre reads the rest of the part.
void BM_ManyRules(benchmark::State& state) {
    // At four bytes a rule the loop stops at exactly 100,000 bytes and 25,000 rules. A look-ahead
    // of 4,000 characters then spans 1,000 further rules and meets no reply that could end it
    // early.
    std::string html;
    while (html.size() < 100000) html += "<hr>";
    for (auto _ : state) benchmark::DoNotOptimize(HtmlTextTransformer::htmlLanguageSample(html));
    state.counters["input_kB"] = static_cast<double>(html.size()) / 1000.0;
}

void BM_ManyUnterminatedPre(benchmark::State& state) {
    // Each piece is nine bytes, so 11,112 of them make 100,008 bytes. No closing tag appears
    // anywhere, so a search for one runs to the end of the text.
    std::string html;
    while (html.size() < 100000) html += "<pre>a b ";
    for (auto _ : state) benchmark::DoNotOptimize(HtmlTextTransformer::htmlLanguageSample(html));
    state.counters["input_kB"] = static_cast<double>(html.size()) / 1000.0;
}

// The second argument becomes part of the reported name, as in
// BM_VisibleHtmlRuns/newsletter_latin, which keeps the two inputs apart in the table and in
// filters.
BENCHMARK_CAPTURE(BM_VisibleHtmlRuns, newsletter_latin, latinNewsletter())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_VisibleHtmlRuns, newsletter_japanese, japaneseNewsletter())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HtmlLanguageSample, newsletter_latin, latinNewsletter())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HtmlLanguageSample, newsletter_japanese, japaneseNewsletter())
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTextLanguageSample)->Unit(benchmark::kMicrosecond);
// The two worst cases are shown in milliseconds, the ordinary ones in microseconds.
BENCHMARK(BM_ManyRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyUnterminatedPre)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
