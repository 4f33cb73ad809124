/*
 * Checks how a script file is read and run: what is refused before a frame passes, and how a stop
 * request ends a run between two steps. ReadFile is tested by itself and through RunFile, which
 * must give the same message.
 */
#include "engine/automation/ScriptRunner.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/FrameLoop.h"
#include "tests/fixtures/OddFiles.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Engine;

namespace {

class ScriptRunnerFileTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterEngineTypes(); }

    Testing::TemporaryFolder folder;
    Scene scene;
    // The loop refers to the scene, and the runner to the loop and `out`, so the order of these
    // members matters.
    FrameLoop loop { scene };
    std::ostringstream out;
    ScriptRunner runner { loop, 1.0f / 60, out };
};

}

TEST_F(ScriptRunnerFileTest, AScriptPathThatIsNoRegularFileIsRefusedWithoutBlocking)
{
    auto file = folder.path / "journey.kvs";
    // MAX_SIZE + 1 is the smallest size over the limit.
    Testing::ForEachOddFile(file, ScriptRunner::MAX_SIZE + 1, [&](const Testing::OddFile& odd) {
        std::string expected = "cannot read the script " + file.string() + ": " + odd.reason;
        auto text = ScriptRunner::ReadFile(file);
        ASSERT_FALSE(text) << odd.kind;
        EXPECT_EQ(text.GetError().message.rfind(expected, 0), 0u) << text.GetError().message;
        auto run = runner.RunFile(file);
        ASSERT_FALSE(run) << odd.kind;
        EXPECT_EQ(run.GetError().message, text.GetError().message);
    });
    // The frame count shows that a refused script does not even run the frame before its first
    // step.
    EXPECT_EQ(loop.FrameCount(), 0);
    auto missing = ScriptRunner::ReadFile(folder.path / "absent.kvs");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.GetError().message, "cannot read the script " + (folder.path / "absent.kvs").string() + ": No such file or directory");
}

TEST_F(ScriptRunnerFileTest, AStopRequestEndsTheScriptBeforeTheNextStep)
{
    auto file = folder.path / "long.kvs";
    std::ofstream(file) << "log one\n# a comment\nlog two\nlog three\n";
    int asked = 0;
    runner.SetStopRequest([&] { return ++asked == 2; });
    auto result = runner.RunFile(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.GetError().message, "long.kvs:3: interrupted before log two");
    EXPECT_NE(out.str().find("one"), std::string::npos);
    EXPECT_EQ(out.str().find("two"), std::string::npos);
}
