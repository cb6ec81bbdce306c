#include "platform/translation/verbatim_spans.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tolvane {
namespace {

std::vector<std::string> spansOf(std::string_view text) {
    std::vector<std::string> out;
    for (const VerbatimSpans::Span& span : VerbatimSpans::find(text)) {
        out.emplace_back(text.substr(span.start, span.length));
    }
    return out;
}

// What a reader copies out of a sentence must come back exactly: e-mail addresses, web
// addresses and file paths, besides the inline markers. The rules are conservative: a stretch
// starts where a word may start (after white space, an opening bracket or quote, or ",;:"), a
// sentence's closing punctuation and an unbalanced closing bracket are never part of it, and a
// slash between words ("y/o", "km/h", "24/7") is no path.
TEST(VerbatimSpansTest, FindsAddressesLinksAndPathsInProse) {
    struct Case {
        std::string text;
        std::vector<std::string> spans;
    };
    const std::vector<Case> cases = {
        // e-mail addresses: a local part, "@", two or more labels, the last one of letters
        {"piši na prodaja@kuca.hr ili posjeti https://www.kuca.hr/kuca/velika/vrata.html",
         {"prodaja@kuca.hr", "https://www.kuca.hr/kuca/velika/vrata.html"}},
        {"Javi se ivan.horvat@primjer.hr.", {"ivan.horvat@primjer.hr"}},
        {"Correo: JUAN.PEREZ+info@Empresa-Uno.co.uk; gracias",
         {"JUAN.PEREZ+info@Empresa-Uno.co.uk"}},
        {"(juan_2@correo.es)", {"juan_2@correo.es"}},
        {"c@d, a@b.c, @juan, juan@, x@y..es, .a@b.es", {}},
        // web addresses: a scheme and "://", "mailto:", or "www."
        {"Ver www.kuca.hr, o https://a.es/b).", {"www.kuca.hr", "https://a.es/b"}},
        {"(https://es.wikipedia.org/wiki/Casa_(desambiguación)) y ftp://files.x.org/a/b!",
         {"https://es.wikipedia.org/wiki/Casa_(desambiguación)", "ftp://files.x.org/a/b"}},
        {"Visita https://x.es/a?b=1&c=2#top? ¿Sí?", {"https://x.es/a?b=1&c=2#top"}},
        {"«https://x.es/a» y “www.y.es/b”", {"https://x.es/a", "www.y.es/b"}},
        {"Escríbeme a mailto:juan@x.es.", {"mailto:juan@x.es"}},
        {"https:// nada, http://, www. y wwwx.es", {}},
        {"sinespacioswww.x.es", {}},
        {"svn+ssh://host/repo y HTTPS://X.ES", {"svn+ssh://host/repo", "HTTPS://X.ES"}},
        // file paths: "/", "~/" or a drive, and at least two segments (the "~" or the drive
        // counts as one)
        {"El informe está en /home/juan/casa/informe.pdf.", {"/home/juan/casa/informe.pdf"}},
        {"~/Documentos/carta.odt y C:\\Users\\juan\\carta.doc, D:/datos",
         {"~/Documentos/carta.odt", "C:\\Users\\juan\\carta.doc", "D:/datos"}},
        {"Guárdalo en /home/juan/ o en \"/tmp/x\"", {"/home/juan/", "/tmp/x"}},
        {"y/o, km/h, 24/7, 1/2/2024, and/or, a/b/c", {}},
        {"/etc sola, /s/ Juan, // nada, /, ~/ y C: vacío", {}},
        // inline markers are kept too, and an address stops at one
        {"<x1>juan@x.es</x1> y <x2>www.x.es</x2>",
         {"<x1>", "juan@x.es", "</x1>", "<x2>", "www.x.es", "</x2>"}},
        {"Hola mundo", {}},
        {"", {}},
        // shapes that make a scan that starts over at every start read the same characters
        // again and again
        {",//,//,//,//", {}},
        {"(~//(~//,C:\\\\,C:\\\\", {}},
        {"http://x/a))))).).]]}", {"http://x/a"}},
        {"(http://x/(a)b))))", {"http://x/(a)b"}},
        {"((/a/b)]))", {"/a/b"}},
        {"(/a(b(c]/d)))]}", {"/a(b(c]/d))"}},
        {"{http://x/{a}}/b}}}.", {"http://x/{a}}/b"}},
        {"[/a/b]]]", {"/a/b"}},
        {",//,//,/a/b))", {"/a/b"}},
        {",/a,/,/))", {"/a,/,/"}},
        {"www.....", {}},
        {",a.b@c.d1,a.b@c.d1,x@y.es", {"x@y.es"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spansOf(c.text), c.spans) << c.text;
    }
}

// Every start inside a long run without white space shares the run's end: the scan reads each
// character a bounded number of times, so a megabyte of any shape costs what prose of that size
// costs. Counted, not timed: the reads per byte stay the same from 4 KB to 256 KB.
TEST(VerbatimSpansTest, ReadsEachCharacterABoundedNumberOfTimes) {
    const auto repeated = [](std::string_view unit, std::size_t size) {
        std::string text;
        while (text.size() < size) text.append(unit);
        return text;
    };
    struct Shape {
        const char* name;
        std::function<std::string(std::size_t)> make;
    };
    const std::vector<Shape> shapes = {
        {"prose",
         [&](std::size_t n) {
             return repeated(
                 "Hola, mira https://www.casa.es/a/(b) o /home/juan/x.pdf, o "
                 "escribe a juan@casa.es. ",
                 n);
         }},
        {"comma slashes", [&](std::size_t n) { return repeated(",//", n); }},
        {"bracket tilde slashes", [&](std::size_t n) { return repeated("(~//", n); }},
        {"comma drives", [&](std::size_t n) { return repeated(",C:\\\\", n); }},
        {"comma slash letter", [&](std::size_t n) { return repeated(",/a,/", n) + "))"; }},
        {"link closers", [&](std::size_t n) { return "http://x/a" + repeated(")", n); }},
        {"path closers", [&](std::size_t n) { return "/home/juan" + repeated(".]", n); }},
        {"link in brackets",
         [&](std::size_t n) { return repeated("(", n) + "http://x/a" + repeated(")", n); }},
        {"slashes then closers",
         [&](std::size_t n) { return repeated(",//", n / 2) + repeated(")", n / 2); }},
        {"links without letters", [&](std::size_t n) { return repeated(",http://(", n); }},
        {"failing addresses", [&](std::size_t n) { return repeated(",a.b@c.d1", n); }},
        {"markers", [&](std::size_t n) { return "<x" + repeated("1", n) + repeated("<x1", n); }},
    };
    for (const Shape& shape : shapes) {
        for (const std::size_t size : {std::size_t{4} << 10, std::size_t{256} << 10}) {
            const std::string text = shape.make(size);
            std::size_t reads = 0;
            VerbatimSpans::find(text, reads);
            EXPECT_LE(reads, 10 * text.size()) << shape.name << ", " << text.size() << " bytes";
        }
    }
}

TEST(VerbatimSpansTest, IllFormedBytesEndAnAddress) {
    EXPECT_EQ(spansOf("https://x.es/a\xFF"
                      "b y /home/juan/\xC3"),
              (std::vector<std::string>{"https://x.es/a", "/home/juan/"}));
}

}  // namespace
}  // namespace tolvane
