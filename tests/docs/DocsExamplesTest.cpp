// Every marked code block of the documentation is run: ```json scene blocks load as a scene file of
// content/scenes/ would, ```json asset blocks load as data assets, ```kvs blocks play against the
// real main scene in the kelvara executable. Blocks are found afresh on every run, so a new example
// is tested without touching this file.
#include "app/main/AppTypes.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"
#include "engine/services/ThreadPool.h"
#include "engine/ui/EventSystem.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

enum class BlockKind { NotRun,
    Scene,
    Asset,
    Script,
    Unmarked };

struct Block {
    std::string where; // "docs/scene-format.md:6", the line of the opening fence
    BlockKind kind = BlockKind::NotRun;
    std::string text;
};

BlockKind KindOf(std::string info)
{
    std::istringstream words(info);
    std::string language, role;
    words >> language >> role;
    if (language == "kvs")
        return BlockKind::Script;
    if (language != "json")
        return BlockKind::NotRun;
    if (role == "scene")
        return BlockKind::Scene;
    if (role == "asset")
        return BlockKind::Asset;
    return BlockKind::Unmarked;
}

// The fenced blocks of a Markdown text. A fence is three or more backticks at the start of a line
// (after indentation); the block ends at a fence at least as long.
std::vector<Block> FindBlocks(std::string_view name, const std::string& markdown)
{
    std::vector<Block> blocks;
    std::istringstream lines(markdown);
    std::string line;
    int number = 0;
    std::optional<Block> open;
    std::size_t openFence = 0;
    while (std::getline(lines, line)) {
        ++number;
        auto start = line.find_first_not_of(" \t");
        std::size_t fence = 0;
        while (start != std::string::npos && start + fence < line.size() && line[start + fence] == '`')
            ++fence;
        if (open) {
            if (fence >= openFence && line.find_first_not_of(" \t", start + fence) == std::string::npos) {
                blocks.push_back(std::move(*open));
                open.reset();
            } else {
                open->text += line + "\n";
            }
            continue;
        }
        if (fence >= 3) {
            open = Block { std::string(name) + ":" + std::to_string(number), KindOf(line.substr(start + fence)), "" };
            openFence = fence;
        }
    }
    if (open)
        blocks.push_back(std::move(*open));
    return blocks;
}

std::filesystem::path SourceDir()
{
    const char* source = std::getenv("KELVARA_SOURCE_DIR");
    return source ? source : ".";
}

// docs/*.md and README.md of the source tree, in a fixed order.
std::vector<Block> DocumentationBlocks()
{
    std::vector<std::filesystem::path> files { "README.md" };
    std::vector<std::filesystem::path> docs;
    for (auto& entry : std::filesystem::directory_iterator(SourceDir() / "docs")) {
        if (entry.path().extension() == ".md")
            docs.push_back(std::filesystem::path("docs") / entry.path().filename());
    }
    std::sort(docs.begin(), docs.end());
    files.insert(files.end(), docs.begin(), docs.end());
    std::vector<Block> blocks;
    for (auto& file : files) {
        std::ifstream in(SourceDir() / file);
        std::stringstream text;
        text << in.rdbuf();
        for (auto& block : FindBlocks(file.string(), text.str()))
            blocks.push_back(std::move(block));
    }
    return blocks;
}

std::vector<Block> BlocksOf(BlockKind kind)
{
    std::vector<Block> found;
    for (auto& block : DocumentationBlocks()) {
        if (block.kind == kind)
            found.push_back(block);
    }
    return found;
}

Engine::Json ParseBlock(const Block& block)
{
    return Engine::Json::parse(block.text, nullptr, false, true);
}

class DocsExamplesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(SourceDir() / "docs")) << "KELVARA_SOURCE_DIR does not name the source tree";
        // Components that keep records or preferences find a data directory of their own.
        Engine::Device::SetDataDirectory(folder.path / "data");
        Engine::Preferences::SetDirectory(folder.path / "data");
        Main::RegisterAppTypes();
    }

    void TearDown() override
    {
        Engine::EventSystem::Reset();
        Engine::ThreadPool::Shared().WaitIdle();
        Engine::Resources::SetContentRoot("content");
    }

    Testing::TemporaryFolder folder { "kelvara-docs" };
};

}

TEST_F(DocsExamplesTest, FindsFencedBlocksWithTheirKindAndLine)
{
    auto blocks = FindBlocks("guide.md", "# Guide\n"
                                         "```json scene\n{ \"objects\": [] }\n```\n"
                                         "text\n"
                                         "````\nA tree with a fence inside:\n```kvs\n````\n"
                                         "  ```kvs\n  press //A\n  ```\n"
                                         "```json\n{}\n```\n"
                                         "```json asset\n{ \"type\": \"T\" }\n```\n"
                                         "```sh\nmake test\n```\n");
    struct Expected {
        std::string where;
        BlockKind kind;
        std::string text;
    };
    std::vector<Expected> expected {
        { "guide.md:2", BlockKind::Scene, "{ \"objects\": [] }\n" },
        { "guide.md:6", BlockKind::NotRun, "A tree with a fence inside:\n```kvs\n" },
        { "guide.md:10", BlockKind::Script, "  press //A\n" },
        { "guide.md:13", BlockKind::Unmarked, "{}\n" },
        { "guide.md:16", BlockKind::Asset, "{ \"type\": \"T\" }\n" },
        { "guide.md:19", BlockKind::NotRun, "make test\n" },
    };
    ASSERT_EQ(blocks.size(), expected.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].where, expected[i].where);
        EXPECT_EQ(blocks[i].kind, expected[i].kind) << blocks[i].where;
        EXPECT_EQ(blocks[i].text, expected[i].text) << blocks[i].where;
    }
}

// A JSON block that says neither scene nor asset would silently go untested.
TEST_F(DocsExamplesTest, EveryJsonBlockSaysWhatItIs)
{
    for (auto& block : BlocksOf(BlockKind::Unmarked))
        ADD_FAILURE() << block.where << ": a ```json block is marked ```json scene or ```json asset";
}

TEST_F(DocsExamplesTest, SceneBlocksLoadAndPlay)
{
    auto content = SourceDir() / "content";
    auto blocks = BlocksOf(BlockKind::Scene);
    EXPECT_FALSE(blocks.empty()) << "no ```json scene block in the documentation";
    // A block that loads but complains while it runs (a missing asset, say) is no example either.
    std::vector<std::string> complaints;
    int sink = Engine::Log::AddSink([&](Engine::LogLevel level, std::string_view line) {
        if (level != Engine::LogLevel::Info)
            complaints.emplace_back(line);
    });
    for (auto& block : blocks) {
        complaints.clear();
        Engine::Resources::SetContentRoot(content);
        auto document = ParseBlock(block);
        if (document.is_discarded()) {
            ADD_FAILURE() << block.where << ": the block is not JSON";
            continue;
        }
        {
            Engine::Scene scene;
            auto loaded = Engine::SceneLoader::LoadDocument(scene, document, content / "scenes");
            if (!loaded) {
                ADD_FAILURE() << block.where << ": " << loaded.GetError().message;
                continue;
            }
            for (int frame = 0; frame < 120; ++frame)
                scene.Step(1.0f / 60);
            Engine::EventSystem::Reset();
        }
        Engine::ThreadPool::Shared().WaitIdle();
        for (auto& complaint : complaints)
            ADD_FAILURE() << block.where << ": logged while it ran: " << complaint;
    }
    Engine::Log::RemoveSink(sink);
}

// An asset block is placed beside the real content (every other asset path still resolves) and
// loaded by its resource path, as Resources loads any data asset.
TEST_F(DocsExamplesTest, AssetBlocksLoadAsTheirType)
{
    auto content = folder.path / "content";
    std::filesystem::create_directories(content / "docs-examples");
    for (auto& entry : std::filesystem::directory_iterator(SourceDir() / "content"))
        std::filesystem::create_directory_symlink(entry.path(), content / entry.path().filename());
    Engine::Resources::SetContentRoot(content);

    auto blocks = BlocksOf(BlockKind::Asset);
    EXPECT_FALSE(blocks.empty()) << "no ```json asset block in the documentation";
    int index = 0;
    for (auto& block : blocks) {
        auto document = ParseBlock(block);
        if (document.is_discarded() || !document.is_object() || !document.contains("type")) {
            ADD_FAILURE() << block.where << ": the block is not a JSON object with a \"type\"";
            continue;
        }
        std::string path = "docs-examples/example" + std::to_string(++index);
        std::ofstream(content / (path + ".json")) << block.text;
        auto asset = Engine::Resources::LoadAsset(path);
        if (!asset) {
            ADD_FAILURE() << block.where << ": " << asset.GetError().message;
            continue;
        }
        auto* info = (*asset)->Info();
        EXPECT_TRUE(info && info->name == document["type"].get<std::string>()) << block.where << ": loaded as another type";
    }
    Engine::Resources::Clear();
}

// Each script runs as the end-to-end tests do (tests/e2e/run.sh): a fresh data directory, its
// "#! before:" and "#! after:" lines, the real executable.
TEST_F(DocsExamplesTest, ScriptBlocksPassAgainstTheMainScene)
{
    const char* binary = std::getenv("KELVARA_BINARY_DIR");
    auto program = std::filesystem::path(binary ? binary : ".") / "kelvara";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    auto blocks = BlocksOf(BlockKind::Script);
    EXPECT_FALSE(blocks.empty()) << "no ```kvs block in the documentation";
    for (auto& block : blocks) {
        // Named after the document and padded to the block's place in it, so that a failing step
        // is reported with the document's line.
        auto colon = block.where.rfind(':');
        auto name = block.where.substr(0, colon);
        std::replace(name.begin(), name.end(), '/', '-');
        auto script = folder.path / (name + ".kvs");
        // The examples start where a returning user does: the first start's tips and welcome
        // dialog are tapped away on the padding lines, before the block's first line.
        static const std::string FIRST_START = "press //Tips/Tip1\npress //Tips/Tip2\npress //Tips/Tip3\npress //Tips/Tip4\npress //WelcomeDialog/Close\n";
        std::size_t line = std::stoul(block.where.substr(colon + 1));
        ASSERT_GT(line, 5u) << block.where;
        std::ofstream(script) << FIRST_START << std::string(line - 5, '\n') << block.text;
        auto outcome = Testing::RunProgram("/bin/bash",
            { (SourceDir() / "tests/e2e/run.sh").string(), program.string(), script.string() }, folder.path,
            { { "KELVARA_LANG", "en" } });
        EXPECT_EQ(outcome.status, 0) << block.where << ": the script failed\n"
                                     << outcome.out << outcome.err;
    }
}
