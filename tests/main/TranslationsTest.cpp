#include "app/core/StudyData.h"
#include "app/i18n/TranslateData.h"
#include "app/i18n/TranslateText.h"
#include "app/main/AppTypes.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Device.h"
#include "engine/services/ThreadPool.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using Engine::SystemLanguage;

// Every text the user can meet exists in both languages: the text assets, the study articles, the
// labels of every scene, and the texts the code asks for by name.
namespace {

// These are the two languages the app can display; adding a third here makes each text asset
// answer for it too.
const SystemLanguage kLanguages[] = { SystemLanguage::English, SystemLanguage::Russian };

// The tests read the source tree in place, so without the variable they have to be started from
// its root.
std::filesystem::path SourceDir()
{
    const char* dir = std::getenv("KELVARA_SOURCE_DIR");
    return dir ? dir : ".";
}

// A label needs a translation when it holds a word: any letter, Latin or not.
bool HoldsAWord(const std::string& text)
{
    // In UTF-8 a multi-byte character starts with a byte of at least 0xC2, and the bytes after it
    // lie below 0xC0. The Cyrillic В is 0xD0 0x92, so its first byte counts, while "12:30" has no
    // match. The unsigned type matters because isalpha is undefined for negative values.
    for (unsigned char c : text)
        if (std::isalpha(c) || c >= 0xC0)
            return true;
    return false;
}

class TranslationsTest : public ::testing::Test {
protected:
    // The types have to be registered before the first load, since assets and scenes name their
    // types in the JSON. The data directory is temporary, so records written by the main scene
    // stay out of the user's own.
    void SetUp() override
    {
        Main::RegisterAppTypes();
        Engine::Device::SetDataDirectory(data.path);
        Engine::Resources::SetContentRoot(SourceDir() / "content");
    }
    void TearDown() override { Engine::Resources::SetContentRoot("content"); }

    // Both languages present and not blank; `what` names the text in the failure.
    static void ExpectBothLanguages(const Model::TranslateData& text, const std::string& what)
    {
        for (auto language : kLanguages) {
            auto value = text.ValueFor(language);
            // A value made up of spaces and line breaks counts as missing, as an absent entry
            // does.
            EXPECT_TRUE(value && value->find_first_not_of(" \n") != std::string::npos)
                << what << " has no " << Engine::FieldCodec<SystemLanguage>::Dump(language) << " text";
        }
    }

    Testing::TemporaryFolder data { "kelvara-translations" };
};

}

TEST_F(TranslationsTest, EveryTextAssetHasBothLanguages)
{
    int count = 0;
    for (auto& entry : std::filesystem::directory_iterator(SourceDir() / "content" / "texts")) {
        auto name = "texts/" + entry.path().stem().string();
        auto* text = Engine::Resources::Load<Model::TranslateData>(name);
        ASSERT_NE(text, nullptr) << name;
        ExpectBothLanguages(*text, name);
        ++count;
    }
    // An empty folder would pass the loop without checking anything, so at least one asset has to
    // be found.
    EXPECT_GT(count, 0);
}

TEST_F(TranslationsTest, EveryStudyArticleHasATitleAndTextInBothLanguages)
{
    for (auto& entry : std::filesystem::directory_iterator(SourceDir() / "content" / "study")) {
        auto name = "study/" + entry.path().stem().string();
        auto* study = Engine::Resources::Load<Model::StudyData>(name);
        ASSERT_NE(study, nullptr) << name;
        // The article's own title and description are the English text; the translations list is
        // searched for Russian alone.
        EXPECT_FALSE(study->title.empty()) << name;
        EXPECT_FALSE(study->description.empty()) << name;
        bool russian = false;
        // If an article listed Russian twice, the last entry would decide the result.
        for (auto& translation : study->translations)
            if (translation.language == SystemLanguage::Russian)
                russian = !translation.title.empty() && !translation.description.empty();
        EXPECT_TRUE(russian) << name << " has no Russian title and text";
    }
}

// An authored label that shows a word carries a TranslateText (labels the code fills are the code's
// business, checked below), and every label's text asset has both languages.
TEST_F(TranslationsTest, EverySceneLabelWithAWordIsTranslated)
{
    int labels = 0;
    // Walks the raw JSON instead of the loaded scene, because a TranslateText replaces the
    // authored text at load and the original wording could no longer be checked. A std::function
    // is used so the lambda can call itself.
    std::function<void(const nlohmann::json&, const std::string&)> visit = [&](const nlohmann::json& value, const std::string& file) {
        if (value.is_object()) {
            auto components = value.find("components");
            if (components != value.end() && components->is_object()) {
                auto text = components->find("Text");
                if (text != components->end() && text->is_object() && text->contains("text") && (*text)["text"].is_string()
                    && HoldsAWord((*text)["text"].get<std::string>())) {
                    ++labels;
                    EXPECT_TRUE(components->contains("TranslateText"))
                        << file << ": object '" << value.value("name", "?") << "' shows " << (*text)["text"] << " in one language only";
                }
            }
        }
        // Goes into every array and object, not just "children", so labels nested anywhere in the
        // file are reached.
        if (value.is_structured())
            for (auto& child : value)
                visit(child, file);
    };
    for (auto& entry : std::filesystem::recursive_directory_iterator(SourceDir() / "content" / "scenes")) {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path());
        // With exceptions turned off, a syntax error gives a discarded value, which the next line
        // reports with the file's path.
        auto document = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << entry.path();
        visit(document, entry.path().lexically_relative(SourceDir()).string());
    }

    int translated = 0;
    {
        // The inner block ends the scene before WaitIdle below; if the scene outlived that wait,
        // the writes queued at its end would not be waited for.
        Engine::Scene scene;
        auto loaded = Engine::SceneLoader::LoadFile(scene, SourceDir() / "content" / "scenes" / "main.json");
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        std::function<void(const Engine::SceneObject&)> walk = [&](const Engine::SceneObject& object) {
            // Labels without a text asset are passed over here, because they keep their authored
            // text.
            if (auto* translate = object.GetComponent<Model::TranslateText>(); translate && translate->data) {
                ++translated;
                ExpectBothLanguages(*translate->data, object.Path());
            }
            for (auto& child : object.Children())
                walk(*child);
        };
        walk(scene.Root());
        EXPECT_GT(translated, 0);
        // The event system is shared by the process, so it is reset while the scene's objects
        // still exist.
        Engine::EventSystem::Reset();
    }
    // The scene's own end queues record writes; they finish before the process may end.
    Engine::ThreadPool::Shared().WaitIdle();
}

// Texts the code loads by name ("texts/Grade1") exist and have both languages.
TEST_F(TranslationsTest, EveryTextTheCodeNamesExistsInBothLanguages)
{
    // A set, so a text named in several places is loaded and reported once.
    std::set<std::string> names;
    // The quotes are part of the match but the captured group leaves them out: "texts/Grade1" in
    // the source yields texts/Grade1. Only complete literals made of letters and digits are found,
    // not names put together at run time.
    const std::regex named("\"(texts/[A-Za-z0-9]+)\"");
    for (auto& entry : std::filesystem::recursive_directory_iterator(SourceDir() / "app")) {
        auto extension = entry.path().extension();
        if (extension != ".cpp" && extension != ".h")
            continue;
        std::ifstream in(entry.path());
        std::stringstream source;
        source << in.rdbuf();
        auto text = source.str();
        for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it)
            names.insert((*it)[1]);
    }
    for (auto& name : names) {
        auto* text = Engine::Resources::Load<Model::TranslateData>(name);
        if (!text) {
            // Reports and goes on instead of stopping, so one run lists every missing asset.
            ADD_FAILURE() << "the code names " << name << ", which is no text asset";
            continue;
        }
        ExpectBothLanguages(*text, name);
    }
}

// The Russian texts speak to the user as «вы», and a dash never starts a line: a non-breaking space
// holds it to the word before it.
TEST_F(TranslationsTest, RussianTextsSayVyAndKeepEveryDashOnItsLine)
{
    const std::set<std::string> informal = { "ты", "тебя", "тебе", "тобой", "тобою", "твой", "твоя", "твоё", "твое", "твои",
        "твоего", "твоей", "твоему", "твоим", "твоих", "твою", "твоими" };
    auto check = [&](const std::string& text, const std::string& what) {
        auto points = Engine::Utf8::Decode(text);
        std::u32string word;
        auto endWord = [&] {
            if (!word.empty() && informal.count(Engine::Utf8::ToLower(Engine::Utf8::Encode(std::vector<char32_t>(word.begin(), word.end())))))
                ADD_FAILURE() << what << ": «" << Engine::Utf8::Encode(std::vector<char32_t>(word.begin(), word.end())) << "» where the texts say «вы»";
            word.clear();
        };
        for (std::size_t i = 0; i < points.size(); ++i) {
            char32_t c = points[i];
            bool letter = (c >= U'А' && c <= U'я') || c == U'ё' || c == U'Ё';
            if (letter) {
                word.push_back(c);
                continue;
            }
            endWord();
            if (c == U'—' && i > 0 && points[i - 1] != U'\u00a0' && points[i - 1] != U'\n') {
                auto from = i < 20 ? 0 : i - 20;
                ADD_FAILURE() << what << ": a dash after a breaking space: «"
                              << Engine::Utf8::Encode(std::vector<char32_t>(points.begin() + from, points.begin() + i + 1)) << "»";
            }
        }
        endWord();
    };
    int checked = 0;
    for (auto& entry : std::filesystem::directory_iterator(SourceDir() / "content" / "texts")) {
        auto name = "texts/" + entry.path().stem().string();
        auto* text = Engine::Resources::Load<Model::TranslateData>(name);
        ASSERT_NE(text, nullptr) << name;
        if (auto value = text->ValueFor(SystemLanguage::Russian)) {
            check(*value, name);
            ++checked;
        }
    }
    for (auto& entry : std::filesystem::directory_iterator(SourceDir() / "content" / "study")) {
        auto name = "study/" + entry.path().stem().string();
        auto* study = Engine::Resources::Load<Model::StudyData>(name);
        ASSERT_NE(study, nullptr) << name;
        for (auto& translation : study->translations)
            if (translation.language == SystemLanguage::Russian) {
                check(translation.title, name + " (title)");
                check(translation.description, name);
                ++checked;
            }
    }
    EXPECT_GT(checked, 0);
}
