/*
 * Writes small TranslateData assets into a temporary folder, loads them through Resources and
 * checks the language each entry ends up with. Readable forms go through the typed Load, and bad
 * numbers through LoadAsset, whose error can be examined. The content root must point at the
 * folder before the first load and is set back at the end.
 */
#include "app/i18n/TranslateData.h"
#include "app/i18n/I18nModule.h"
#include "engine/scene/Fields.h"
#include "engine/ui/EngineTypes.h"
#include "engine/assets/Resources.h"

#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using Engine::SystemLanguage;
using Model::TranslateData;

// Text assets store languages as numbers (Belarusian 3, English 10, Russian 30, Ukrainian 38) or
// as names; a number that names no language is a load error, not an entry that never matches.
TEST(TextAssetLanguageTest, LanguagesReadAsStoredNumbersOrNamesAndUnknownNumbersFail)
{
    Engine::RegisterEngineTypes();
    I18nModule::RegisterTypes();
    Testing::TemporaryFolder folder { "kelvara-languages" };
    Engine::Resources::SetContentRoot(folder.path);
    struct Case {
        const char* language;
        SystemLanguage expected;
    };
    // The strings are pasted into the JSON as they are, so names bring their own quotes and
    // numbers have none.
    const Case cases[] = {
        { "3", SystemLanguage::Belarusian },
        { "10", SystemLanguage::English },
        { "30", SystemLanguage::Russian },
        { "38", SystemLanguage::Ukrainian },
        { "\"Russian\"", SystemLanguage::Russian },
        { "\"Unknown\"", SystemLanguage::Unknown },
    };
    int index = 0;
    for (auto& c : cases) {
        // A new asset name for each case keeps an earlier load from answering for a later one.
        std::string name = "Text" + std::to_string(index++);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is loaded.
        std::ofstream(folder.path / (name + ".json")) << R"({"type": "TranslateData", "values": [{"language": )" << c.language << R"(, "value": "x"}]})";
        auto* text = Engine::Resources::Load<TranslateData>(name);
        ASSERT_NE(text, nullptr) << c.language;
        EXPECT_EQ(text->values.at(0).language, c.expected) << c.language;
        EXPECT_EQ(text->ValueFor(c.expected), std::optional<std::string>("x")) << c.language;
    }
    // 4294967326 is 2^32 + 30: cut to 32 bits it would pass as Russian. Likewise 1.5 must not be
    // rounded to a whole number.
    for (const char* number : { "0", "1.5", "5", "31", "-3", "4294967326" }) {
        std::ofstream(folder.path / "Bad.json") << R"({"type": "TranslateData", "values": [{"language": )" << number << R"(, "value": "x"}]})";
        auto loaded = Engine::Resources::LoadAsset("Bad");
        ASSERT_FALSE(loaded) << number;
        EXPECT_NE(loaded.GetError().message.find("field 'values', field 'language': "), std::string::npos) << loaded.GetError().message;
    }
    // Languages are written back as names, even though numbers can be read too.
    EXPECT_EQ(Engine::FieldCodec<SystemLanguage>::Dump(SystemLanguage::Ukrainian), "Ukrainian");
    Engine::Resources::SetContentRoot("content");
}
