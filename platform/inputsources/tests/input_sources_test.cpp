/*
 * Checks the registry parser, the language code mapping, the configuration readers and the list
 * that InputSources::enabled builds from them. The XkbRegistryTest cases call the parser and the
 * mapping directly. The fixture's tests mostly write small files, then compare the text form that
 * summary gives of the enabled sources. The fixture points its paths at files under a temporary
 * root and turns GSettings off, so those results come from what the test wrote. The last test uses
 * the machine's real configuration and therefore checks only what should hold on any setup.
 */
#include "platform/inputsources/input_sources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/testing/temp_home.h"
#include "platform/inputsources/keyboard_configuration.h"
#include "platform/inputsources/xkb_registry.h"

namespace tolvane {
namespace {

// A small copy of the registry's shape: models and options have configItems too, a variant may
// have its own languages or inherit its layout's, one layout names a bibliographic code.
const char* const registryXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE xkbConfigRegistry SYSTEM "xkb.dtd">
<xkbConfigRegistry version="1.1">
  <modelList><model><configItem><name>pc105</name><description>Generic</description>
  </configItem></model></modelList>
  <layoutList>
    <layout>
      <configItem><name>us</name><shortDescription>en</shortDescription>
        <languageList><iso639Id>eng</iso639Id></languageList></configItem>
      <variantList>
        <variant><configItem><name>chr</name>
          <languageList><iso639Id>chr</iso639Id></languageList></configItem></variant>
        <variant><configItem><name>intl</name></configItem></variant>
      </variantList>
    </layout>
    <layout>
      <configItem><name>ru</name><languageList><iso639Id>rus</iso639Id></languageList></configItem>
      <variantList>
        <variant><configItem><name>phonetic</name></configItem></variant>
        <variant><configItem><name>tt</name>
          <languageList><iso639Id>tat</iso639Id></languageList></configItem></variant>
      </variantList>
    </layout>
    <layout><configItem><name>es</name>
      <languageList><iso639Id>spa</iso639Id></languageList></configItem></layout>
    <layout><configItem><name>de</name>
      <languageList><iso639Id>ger</iso639Id><iso639Id>deu</iso639Id></languageList></configItem>
    </layout>
    <layout><configItem><name>ara</name></configItem></layout>
  </layoutList>
  <optionList><group><configItem><name>grp</name></configItem>
    <option><configItem><name>grp:alt_shift_toggle</name></configItem></option></group>
  </optionList>
</xkbConfigRegistry>
)";

using Strings = std::vector<std::string>;

// Gives each test its own registry and configuration, since the framework builds a new fixture
// object for every test. The registry is the only file written up front: kxkbrc and keyboard are
// named but absent until a test writes them.
class InputSourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        write("evdev.xml", registryXml);
        configuration.readGSettings = false;
        configuration.registry = home.root() / "evdev.xml";
        configuration.kxkbrc = home.root() / "kxkbrc";
        configuration.systemKeyboard = home.root() / "keyboard";
        configuration.desktop = "GNOME";
    }

    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything reads it. Opening truncates, so a second write replaces the file.
        std::ofstream(home.root() / name) << text;
    }

    // "identifier:language,language" per source.
    Strings summary() const {
        // The sources are read afresh on each call, so a test can rewrite a file and compare
        // again. A source without languages ends at its colon, as in "xx:".
        Strings lines;
        for (const auto& source : InputSources::enabled(configuration)) {
            std::string line = source.identifier + ":";
            for (size_t i = 0; i < source.languages.size(); ++i) {
                line += (i ? "," : "") + source.languages[i];
            }
            lines.push_back(line);
        }
        return lines;
    }

    test_support::TemporaryHome home;
    InputSources::Configuration configuration;
};

// Looks up each row in the small registry above. "ara" is listed there without languages and "xx"
// is not listed at all, yet both give an empty list. An unknown variant such as "nosuch" falls
// back to its layout.
TEST(XkbRegistryTest, LanguagesOfLayoutsAndVariants) {
    auto registry = XkbRegistry::parse(registryXml);
    ASSERT_TRUE(registry);
    struct Case {
        const char* layout;
        const char* variant;
        Strings expected;
    };
    const std::vector<Case> cases = {
        {"us", "", {"en"}},
        {"us", "chr", {"chr"}},  // no two-letter code: the registry's own
        {"us", "intl", {"en"}},  // a variant without a list has its layout's
        {"us", "nosuch", {"en"}},
        {"ru", "phonetic", {"ru"}},
        {"ru", "tt", {"tt"}},
        {"es", "", {"es"}},
        {"de", "", {"de"}},  // "ger" and "deu" are one language
        {"ara", "", {}},
        {"pc105", "", {}},  // a model, not a layout
        {"grp:alt_shift_toggle", "", {}},
        {"xx", "", {}},
    };
    for (const auto& c : cases) {
        // EXPECT lets the loop go on after a failure, so the layout and variant are printed to
        // tell which row it was.
        EXPECT_EQ(registry->languages(c.layout, c.variant), c.expected) << c.layout << c.variant;
    }
}

TEST(XkbRegistryTest, ThreeLetterCodesBecomeTwoLetterWhereOneExists) {
    using O = std::optional<std::string>;
    // "ger" and "fre" are the bibliographic twins of "deu" and "fra" and must give the same
    // result. "ENG", "e", "english", "e1g" and the empty text fail on letter case, length or
    // characters, before any lookup.
    const std::vector<std::pair<std::string, O>> cases = {
        {"eng", "en"},      {"deu", "de"},         {"ger", "de"},       {"fra", "fr"},
        {"fre", "fr"},      {"nob", "nb"},         {"ukr", "uk"},       {"chr", "chr"},
        {"es", "es"},       {"ENG", std::nullopt}, {"e", std::nullopt}, {"english", std::nullopt},
        {"", std::nullopt}, {"e1g", std::nullopt},
    };
    for (const auto& [code, expected] : cases) {
        EXPECT_EQ(twoLetterLanguageCode(code), expected) << code;
    }
}

TEST(XkbRegistryTest, MissingOrGarbageRegistryIsNone) {
    test_support::TemporaryHome home;
    EXPECT_FALSE(XkbRegistry::load(home.root() / "missing.xml"));
    EXPECT_FALSE(XkbRegistry::load(home.root()));  // a folder
    // Each text is stopped by a different check. The length 3 is given because a string built from
    // the literal alone would end at its leading zero byte. The cut at 700 characters falls after
    // the complete us layout, so a layout is already stored and only the reader's error makes the
    // result none. The last two have a root without layouts and a layout without the right root.
    for (const std::string& text :
         {std::string(), std::string("not xml at all"), std::string("\x00\xff\xfe", 3),
          std::string(registryXml).substr(0, 700),  // cut off mid-way
          std::string("<xkbConfigRegistry><layoutList></layoutList></xkbConfigRegistry>"),
          std::string(
              "<other><layout><configItem><name>us</name></configItem></layout></other>")}) {
        EXPECT_FALSE(XkbRegistry::parse(text)) << text;
    }
}

TEST_F(InputSourcesTest, SystemKeyboardConfiguration) {
    struct Case {
        std::string file;
        Strings expected;
    };
    // The rows cover quoted, exported and unquoted values. In "us, ru " the spaces are trimmed,
    // and the third variant has no layout to go with. "$(touch /tmp/x)" holds characters no layout
    // name may have, so it is dropped and us remains. "xx" is well formed and stays, though the
    // registry does not know it.
    const std::vector<Case> cases = {
        {"XKBMODEL=\"pc105\"\nXKBLAYOUT=\"es\"\nXKBVARIANT=\"\"\n", {"es:es"}},
        {"XKBLAYOUT=\"ru,us\"\nXKBVARIANT=\",intl\"\nXKBOPTIONS=\"grp:alt_shift_toggle\"\n",
         {"ru:ru", "us+intl:en"}},
        {"# comment\nexport XKBLAYOUT='de'\n", {"de:de"}},
        {"XKBLAYOUT=us, ru \nXKBVARIANT=chr,phonetic,extra\n", {"us+chr:chr", "ru+phonetic:ru"}},
        {"XKBLAYOUT=\"$(touch /tmp/x),us\"\n", {"us:en"}},  // read as text, never run
        {"XKBLAYOUT=\"xx,ara\"\n", {"xx:", "ara:"}},        // known to nobody: no languages
        {"XKBLAYOUT=\"\"\n", {}},
        {"garbage\n\x01\x02=\n", {}},
    };
    for (const auto& c : cases) {
        write("keyboard", c.file);
        EXPECT_EQ(summary(), c.expected) << c.file;
    }
    // A missing file must give the same empty result as one without a usable layout.
    std::filesystem::remove(home.root() / "keyboard");
    EXPECT_EQ(summary(), Strings{});
}

TEST_F(InputSourcesTest, KdeLayoutsComeBeforeTheSystemConfiguration) {
    write("keyboard", "XKBLAYOUT=\"es\"\n");
    // The trailing comma in "phonetic," leaves us with an empty variant. The keys and the group
    // that the reader does not use are there to be passed over.
    write("kxkbrc",
          "[$Version]\nupdate_info=kxkbrc.upd:remove-empty-lists\n\n[Layout]\n"
          "DisplayNames=,\nLayoutList=ru,us\nUse=true\nVariantList=phonetic,\n");
    // "es" from the system file must not appear: the KDE list replaces the system's and is not
    // merged with it.
    EXPECT_EQ(summary(), (Strings{"ru+phonetic:ru", "us:en"}));

    // KDE switched off its own layouts: the system's count.
    write("kxkbrc", "[Layout]\nLayoutList=ru,us\nUse=false\n");
    EXPECT_EQ(summary(), Strings{"es:es"});

    // A list in another group is not the layout list.
    write("kxkbrc", "[Other]\nLayoutList=ru\n");
    EXPECT_EQ(summary(), Strings{"es:es"});
}

TEST_F(InputSourcesTest, GnomeSourcesFromTheirSettingsValue) {
    // Parses text directly, so the test needs neither a GNOME schema nor the GSettings access that
    // the fixture turns off.
    auto sources = KeyboardConfiguration::gnomeSourcesFromText(
        "[('xkb', 'us'), ('xkb', 'ru+phonetic'), ('ibus', 'anthy'), ('xkb', 'bad layout')]");
    ASSERT_TRUE(sources);
    // Four entries go in and three come out, since "bad layout" contains a space. ASSERT stops the
    // test here, before the indexing below could run past the end.
    ASSERT_EQ(sources->size(), 3u);
    EXPECT_EQ((*sources)[1].layout, "ru");
    EXPECT_EQ((*sources)[1].variant, "phonetic");
    EXPECT_EQ((*sources)[2].kind, ConfiguredSource::Kind::inputMethod);
    EXPECT_EQ((*sources)[2].engine, "ibus");
    // An empty list leaves the layouts to the system (GNOME does the same).
    EXPECT_FALSE(KeyboardConfiguration::gnomeSourcesFromText("@a(ss) []"));
    // This is well bracketed but holds no pair of strings, so it does not fit the type a(ss).
    EXPECT_FALSE(KeyboardConfiguration::gnomeSourcesFromText("[('xkb')]"));
    EXPECT_FALSE(KeyboardConfiguration::gnomeSourcesFromText("not a variant"));
}

TEST_F(InputSourcesTest, MissingOrGarbageRegistryGivesNoLayouts) {
    write("keyboard", "XKBLAYOUT=\"ru,us\"\n");
    // Shows first that the good registry gives both layouts, so the empty results below can only
    // come from the damaged or removed registry.
    ASSERT_EQ(summary(), (Strings{"ru:ru", "us:en"}));
    write("evdev.xml", "<xkbConfigRegistry><layoutList><layout><configItem>");
    // The keyboard file still names ru and us, yet nothing is listed. This differs from a layout
    // unknown to a good registry, which is listed without languages.
    EXPECT_EQ(summary(), Strings{});
    std::filesystem::remove(home.root() / "evdev.xml");
    EXPECT_EQ(summary(), Strings{});
}

TEST(InputSourcesSystemTest, ReadsThisMachinesConfigurationWithoutError) {
    test_support::TemporaryHome home;  // no KDE settings of the user's
    auto sources = InputSources::enabled();
    // The list may be empty on a machine with no configured layouts, and then the loop checks
    // nothing.
    for (const auto& source : sources) {
        EXPECT_FALSE(source.identifier.empty());
        for (const auto& language : source.languages) {
            EXPECT_TRUE(twoLetterLanguageCode(language)) << language;
        }
    }
    // Runs only where the system registry is installed, so the test also passes on machines
    // without it.
    if (auto registry = XkbRegistry::load()) {
        EXPECT_EQ(registry->languages("us"), Strings{"en"});
        EXPECT_EQ(registry->languages("ru"), Strings{"ru"});
    }
}

}  // namespace
}  // namespace tolvane
