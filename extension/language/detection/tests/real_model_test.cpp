// The shipped model, found the way the extension finds it: in the plug-in bundle's resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "build_config.h"
#include "extension/language/detection/fast_text_language_detector.h"
#include "extension/language/detection/translation_policy.h"

namespace tolvane {
namespace {

// A detector of these tests' own, which finds the model as the process-wide one does: another
// test of the process may have loaded that one with a tiny model of its own, for good.
FastTextLanguageDetector& shippedModelDetector() {
    // Built on the first call and never deleted, so the tests of one process share one detector
    // and no destructor runs at exit.
    static auto* detector = new FastTextLanguageDetector();
    return *detector;
}

bool modelInstalled() {
    // The bundle folder is fixed when the tests are built. The detector must report this same path
    // after loading, which ReportsLabelAndDiagnostics compares; if the two drift apart, the tests
    // would skip or run by the wrong file.
    return std::filesystem::exists(std::string(TOLVANE_EXTENSION_BUNDLE_DIR) +
                                   "/Resources/lid.176.ftz");
}

// The language is the code the detector is expected to give, and it also becomes the name of the
// parameterised test. It must therefore be unique in the table and hold only letters, digits or
// underscores: "pt" works, "pt-BR" would be refused by GoogleTest.
struct Sample {
    const char* language;
    const char* text;
};

// Short e-mail-like texts, one per language.
const Sample kSamples[] = {
    {"en",
     "Hi Anna, thanks for the update. Could you send me the revised invoice by Friday? "
     "Best regards, Tom"},
    {"es",
     "Hola Marta, gracias por tu mensaje. ¿Podemos vernos el jueves para revisar el "
     "presupuesto? Un saludo, Carlos"},
    {"fr",
     "Bonjour Julien, merci pour votre réponse rapide. Je vous envoie le contrat signé "
     "demain matin. Cordialement, Sophie"},
    {"de",
     "Hallo Stefan, vielen Dank für deine Nachricht. Können wir das Treffen auf nächste "
     "Woche verschieben? Viele Grüße, Lena"},
    {"it",
     "Ciao Marco, grazie per la tua email. Ti mando i documenti entro venerdì. A presto, "
     "Giulia"},
    {"pt",
     "Olá João, obrigado pela sua mensagem. Vou enviar o relatório amanhã de manhã. "
     "Atenciosamente, Ana"},
    {"nl",
     "Hoi Pieter, bedankt voor je bericht. Kun je me de offerte voor vrijdag sturen? "
     "Met vriendelijke groet, Sanne"},
    {"ru",
     "Здравствуйте, Иван! Спасибо за письмо. Пришлите, пожалуйста, договор до пятницы. "
     "С уважением, Ольга"},
    {"ja",
     "田中様、いつもお世話になっております。来週の会議の資料をお送りします。"
     "よろしくお願いいたします。"},
    {"zh", "王先生您好，感谢您的来信。我们明天下午开会讨论这个项目，请准时参加。谢谢！"},
    {"no",
     "Hei! Møtet i morgen er flyttet til klokka ti. Gi beskjed hvis det ikke passer for "
     "deg. Mvh Ingrid"},
    {"sv",
     "Hej Erik, tack för ditt mejl. Jag skickar över avtalet i morgon förmiddag. "
     "Vänliga hälsningar, Karin"},
    {"pl",
     "Dzień dobry Pani Anno, dziękuję za wiadomość. Prześlę dokumenty do piątku. "
     "Pozdrawiam serdecznie, Piotr"},
    {"tr",
     "Merhaba Ahmet, mesajın için teşekkürler. Raporu yarın sabah göndereceğim. "
     "Saygılarımla, Ayşe"},
    {"uk",
     "Добрий день, Олено! Дякую за листа. Надішліть, будь ласка, рахунок до п'ятниці. "
     "З повагою, Андрій"},
    {"ko",
     "김 과장님, 안녕하세요. 보내주신 자료 잘 받았습니다. 내일 회의에서 뵙겠습니다. "
     "감사합니다."},
    {"ar", "مرحبا أحمد، شكرا على رسالتك. سأرسل لك التقرير غدا صباحا. مع أطيب التحيات، سارة"},
};

class RealModel : public ::testing::TestWithParam<Sample> {
  protected:
    // A skip in SetUp keeps the test body from running, so the body can take the model for
    // granted.
    void SetUp() override {
        if (!modelInstalled()) GTEST_SKIP() << "resources/lid.176.ftz not fetched";
    }
};

TEST_P(RealModel, TopCandidateIsTheWrittenLanguage) {
    const auto candidates = shippedModelDetector().candidates(GetParam().text);
    // An assertion that ends the test, because the next lines read element 0 and an empty list has
    // none.
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates[0].code, GetParam().language);
    EXPECT_GT(candidates[0].score, 0.5);
    EXPECT_LE(candidates.size(), 5u);
    // Starts at 1 so that each candidate is compared with the one before it. Equal neighbours
    // pass, and a list of one has nothing to compare.
    for (size_t i = 1; i < candidates.size(); ++i) {
        EXPECT_GE(candidates[i - 1].score, candidates[i].score);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, RealModel, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                             return std::string(info.param.language);
                         });

TEST(RealModelDetect, ReportsLabelAndDiagnostics) {
    if (!modelInstalled()) GTEST_SKIP() << "resources/lid.176.ftz not fetched";
    FastTextLanguageDetector& detector = shippedModelDetector();
    // Index 2 is the French sample, so the samples' order matters here. The detection has to come
    // before debugInfo is read, since the label and score checked below are those of this very
    // call.
    const auto result = detector.detect(kSamples[2].text);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->code, "fr");
    EXPECT_EQ(result->rawLabel, "__label__fr");
    const auto info = detector.debugInfo();
    EXPECT_EQ(info.at("fastTextLoaded"), PropertyValue(true));
    EXPECT_EQ(info.at("fastTextModelPath"),
              PropertyValue(std::string(TOLVANE_EXTENSION_BUNDLE_DIR) + "/Resources/lid.176.ftz"));
    EXPECT_EQ(info.at("fastTextNormalizedLabel"), PropertyValue("fr"));
    // Compared exactly, without a tolerance: the diagnostics must carry the same number as the
    // result, not a rounded one.
    EXPECT_EQ(info.at("fastTextScore"), PropertyValue(result->score));
    // After a successful detection the error key must be absent altogether; a key with an empty
    // value would fail here.
    EXPECT_FALSE(info.count("fastTextError"));
}

// From the sample to the plan, as the decoding pipeline chains them.
TEST(RealModelDetect, NorwegianSampleIsPlannedWithServiceCodeNb) {
    if (!modelInstalled()) GTEST_SKIP() << "resources/lid.176.ftz not fetched";
    TranslationSettings settings;
    settings.baseLanguage = "sv";  // which Norwegian reaches directly
    // Norwegian is both looked for and on the translate list, and the base language is a different
    // one, so no rule stands between the sample and a translation.
    settings.detectLanguages = {"sv", "no", "es"};
    settings.translateLanguages = {"no"};
    settings.onRequestLanguages = std::vector<std::string>{};
    settings.neverLanguages = std::vector<std::string>{};
    // Index 10 is the Norwegian sample; a row added above it in the table would move it.
    const auto candidates = shippedModelDetector().candidates(kSamples[10].text);
    const LanguageDecision decision = LanguageDecision::decide(
        candidates, {settings.detectLanguages.begin(), settings.detectLanguages.end()});
    EXPECT_EQ(decision.summary(), "listed:no");
    const auto plan = TranslationPolicy::plan(decision, std::nullopt, settings);
    // The plan keeps two codes: "no", as detected, which the reason text shows, and "nb", which
    // goes to the service.
    EXPECT_EQ(plan, TranslationPolicy::Plan::translate("no", "nb"));
    EXPECT_EQ(plan.reason().text(), "translate:no");
}

// The model splits a Croatian or Serbian text's confidence between the spellings of one
// language; counted together they are confident, and the leading spelling is the one shown.
TEST(RealModelDetect, SerboCroatianSpellingsAreConfidentTogether) {
    if (!modelInstalled()) GTEST_SKIP() << "resources/lid.176.ftz not fetched";
    struct Case {
        const char* text;
        // The codes the decision may settle on. The Croatian case lists hr and sr but neither bs
        // nor sh, yet the scores of those two still count towards the family's total below.
        std::unordered_set<std::string> listed;
    };
    const std::vector<Case> cases = {
        // Croatian: sr=0.47 hr=0.32 sh=0.04 bs=0.04 (the leading spelling alone is not sure)
        {"Poštovana gospođo Horvat, zahvaljujem Vam na poruci. Dokumente ću Vam "
         "poslati do petka, a sastanak možemo održati u srijedu ujutro. Srdačan "
         "pozdrav, Ivan",
         {"en", "hr", "sr"}},
        {"Poštovani gospodine Petroviću, hvala Vam na poruci. Dokumenta ću Vam "
         "poslati do petka, a sastanak možemo da održimo u sredu ujutru. Srdačan "
         "pozdrav, Marko",
         {"en", "sr"}},
        // Serbian in Cyrillic
        {"Поштовани господине Петровићу, хвала Вам на поруци. Документа ћу Вам "
         "послати до петка, а састанак можемо да одржимо у среду ујутру. Срдачан "
         "поздрав, Марко",
         {"en", "sr"}},
    };
    for (const Case& c : cases) {
        const auto candidates = shippedModelDetector().candidates(c.text);
        ASSERT_FALSE(candidates.empty());
        std::string shown;
        // Adds up the four spellings whichever of them are listed. With the Croatian figures above
        // that is 0.47 + 0.32 + 0.04 + 0.04 = 0.87, where the leading sr alone would stay under
        // one half.
        double family = 0;
        for (const auto& candidate : candidates) {
            // Gathers all candidates with their scores, so that a failed check below prints what
            // the model really answered.
            shown += candidate.code + "=" + std::to_string(candidate.score) + " ";
            if (candidate.code == "hr" || candidate.code == "sr" || candidate.code == "bs" ||
                candidate.code == "sh")
                family += candidate.score;
        }
        const LanguageDecision decision = LanguageDecision::decide(candidates, c.listed);
        // The leading candidate's own code must survive the adding up: the family lends its score,
        // not another name.
        EXPECT_EQ(decision.code(), candidates.front().code) << shown;
        EXPECT_FALSE(decision.isLowConfidence) << shown;
        // The sum may have been added in another order inside the decision, so this check allows
        // for the last bits of rounding.
        EXPECT_DOUBLE_EQ(decision.score, family) << shown;
    }
}

}  // namespace
}  // namespace tolvane
