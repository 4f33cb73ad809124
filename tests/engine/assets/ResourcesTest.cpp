#include "engine/assets/AudioClip.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/ui/EngineTypes.h"

#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// A data asset that names others, as a level names its settings and the level before it.
class Step : public Asset {
public:
    const Step* next = nullptr;
    const Step* settings = nullptr;
    std::vector<const Step*> extras;
    std::string caption;
    int value = 0;

    static void Describe(Fields<Step>& f)
    {
        f.Field("next", &Step::next).Field("settings", &Step::settings).Field("extras", &Step::extras).Field("caption", &Step::caption).Field("value", &Step::value);
    }
};

void Write(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// What a load left: every asset's path and fields, references by path, and the errors logged.
std::string Describe(const std::vector<const Asset*>& assets, const std::vector<std::string>& errors)
{
    std::string text;
    auto name = [](const Step* step) { return step ? step->Path() : std::string("none"); };
    for (const Asset* asset : assets) {
        auto* step = dynamic_cast<const Step*>(asset);
        text += asset->Path();
        if (step) {
            text += " next=" + name(step->next) + " settings=" + name(step->settings) + " caption=" + step->caption
                + " value=" + std::to_string(step->value) + " extras=";
            for (auto* extra : step->extras)
                text += name(extra) + ",";
        }
        text += "\n";
    }
    for (const auto& error : errors)
        text += "error: " + error + "\n";
    return text;
}

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineTypes();
        TypeRegistry::RegisterAsset<Step>("Step");
        Resources::SetContentRoot(folder.path);
        Log::SetEchoToStderr(false);
        sink = Log::AddSink([this](LogLevel level, std::string_view line) {
            std::lock_guard lock(mutex);
            if (level == LogLevel::Error)
                errors.emplace_back(line);
        });
    }
    void TearDown() override
    {
        Log::RemoveSink(sink);
        Resources::SetContentRoot("content");
    }

    Testing::TemporaryFolder folder;
    std::mutex mutex;
    std::vector<std::string> errors;
    int sink = 0;
};

// Loading a folder reads its documents, and those they name, ahead on the thread pool (or takes
// what a background read of it gathered); what it loads, in which order, with which references
// and which errors, is what loading its assets one by one gives.
TEST_F(ResourcesTest, LoadingAFolderGivesWhatLoadingItsAssetsOneByOneGives)
{
    for (int i = 0; i < 60; ++i) {
        std::string number = std::to_string(100 + i);
        std::string fields = R"("type": "Step", "value": )" + std::to_string(i) + R"(, "settings": "levels/more/S)" + number + R"(")";
        // Backward and forward references within the folder.
        if (i % 10 == 3)
            fields += R"(, "next": "levels/L)" + std::to_string(100 + i + 5) + R"(.json")";
        else if (i > 0)
            fields += R"(, "next": "levels/L)" + std::to_string(99 + i) + R"(")";
        if (i % 7 == 0)
            fields += R"(, "extras": ["levels/more/deeper/D1", "levels/more/S100"])";
        // A text that looks like a path but is only a caption.
        fields += R"(, "caption": "levels/more/S)" + number + R"(/not-a-reference")";
        Write(folder.path / "levels" / ("L" + number + ".json"), "{" + fields + "}");
        Write(folder.path / "levels" / "more" / ("S" + number + ".json"), R"({"type": "Step", "value": )" + std::to_string(1000 + i) + (i % 5 == 0 ? R"(, "next": "levels/more/deeper/D1"})" : "}"));
    }
    Write(folder.path / "levels" / "more" / "deeper" / "D1.json", R"({"type": "Step", "caption": "the end"})");
    // Broken ones: a file that is no JSON, one that names a missing asset, and one that names a
    // broken one. They fail, and so do L121, L122 and L132, whose `next` leads to one of them.
    Write(folder.path / "levels" / "L120.json", R"({"type": "Step", "value": )");
    Write(folder.path / "levels" / "L130.json", R"({"type": "Step", "settings": "levels/more/Missing"})");
    Write(folder.path / "levels" / "L131.json", R"({"type": "Step", "next": "levels/L120"})");
    Write(folder.path / "levels" / "notes.txt", "not an asset");

    auto folderLoad = Resources::LoadFolder("levels");
    std::string ahead = Describe(folderLoad, errors);

    // Read in the background first, while other assets load, then taken by the folder's load.
    Resources::Clear();
    errors.clear();
    Resources::ReadAhead("levels");
    ASSERT_TRUE(Resources::LoadAsset("levels/more/S107"));
    EXPECT_EQ(Resources::LoadFolder("levels/more/deeper").size(), 1u);
    std::string background = Describe(Resources::LoadFolder("levels"), errors);

    Resources::Clear();
    errors.clear();
    std::vector<const Asset*> oneByOne;
    for (int i = 0; i < 60; ++i) {
        auto asset = Resources::LoadAsset("levels/L" + std::to_string(100 + i));
        if (asset)
            oneByOne.push_back(*asset);
        else
            errors.push_back(asset.GetError().message);
    }
    EXPECT_EQ(ahead, Describe(oneByOne, errors));
    EXPECT_EQ(background, ahead);
    EXPECT_EQ(folderLoad.size(), 54u);
    EXPECT_EQ(errors.size(), 6u);
    EXPECT_NE(ahead.find("levels/L129 next=levels/L128 settings=levels/more/S129 caption=levels/more/S129/not-a-reference value=29 extras="),
        std::string::npos)
        << ahead;
}

// A background read belongs to its content folder: a load under another root reads for itself.
TEST_F(ResourcesTest, ABackgroundReadOfAnotherContentFolderIsNotTaken)
{
    Write(folder.path / "one" / "steps" / "A.json", R"({"type": "Step", "value": 1})");
    Write(folder.path / "two" / "steps" / "A.json", R"({"type": "Step", "value": 2})");
    Resources::SetContentRoot(folder.path / "one");
    Resources::ReadAhead("steps");
    Resources::SetContentRoot(folder.path / "two");
    auto steps = Resources::LoadFolder("steps");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(dynamic_cast<const Step*>(steps[0])->value, 2);
}

TEST_F(ResourcesTest, AnAudioClipComesBeforeADataAssetOfTheSameName)
{
    std::string wav = std::string("RIFF") + std::string("\x28\0\0\0", 4) + "WAVE" + "fmt " + std::string("\x10\0\0\0", 4)
        + std::string("\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0", 16) + "data" + std::string("\x04\0\0\0", 4)
        + std::string(4, '\0');
    Write(folder.path / "sounds" / "cue.wav", wav);
    Write(folder.path / "sounds" / "cue.json", R"({"type": "Step"})");
    Write(folder.path / "sounds" / "other.json", R"({"type": "Step"})");

    auto cue = Resources::LoadAsset("sounds/cue");
    ASSERT_TRUE(cue) << cue.GetError().message;
    auto* clip = dynamic_cast<const AudioClip*>(*cue);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->frameCount, 2u);
    auto all = Resources::LoadFolder("sounds");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], *cue);
    EXPECT_EQ(all[1]->Path(), "sounds/other");
}

// Content does not change while the application runs, but a file made or removed after its folder
// was first looked into is still found, or reported missing, as it is on disk.
TEST_F(ResourcesTest, AFolderListedOnceStillSeesFilesMadeOrRemovedSince)
{
    Write(folder.path / "steps" / "A.json", R"({"type": "Step", "value": 1})");
    Write(folder.path / "steps" / "Gone.json", R"({"type": "Step", "value": 2})");
    ASSERT_TRUE(Resources::LoadAsset("steps/A"));

    Write(folder.path / "steps" / "Late.json", R"({"type": "Step", "value": 3})");
    std::filesystem::remove(folder.path / "steps" / "Gone.json");
    auto late = Resources::LoadAsset("steps/Late");
    ASSERT_TRUE(late) << late.GetError().message;
    EXPECT_EQ(dynamic_cast<const Step*>(*late)->value, 3);
    auto gone = Resources::LoadAsset("steps/Gone");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.GetError().message, "no asset 'steps/Gone' in " + folder.path.string());
}

}
